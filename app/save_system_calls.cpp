#include "save_system_calls.h"

namespace binx::app {

namespace {

SaveSystemCalls& SystemOwn() {
  static SaveSystemCalls calls;
  return calls;
}

SaveSystemCalls* current = nullptr;

}  // namespace

SaveSystemCalls& CurrentSaveSystemCalls() { return current != nullptr ? *current : SystemOwn(); }

ScopedSaveSystemCalls::ScopedSaveSystemCalls(SaveSystemCalls& calls) : previous_(current) { current = &calls; }

ScopedSaveSystemCalls::~ScopedSaveSystemCalls() { current = previous_; }

}  // namespace binx::app
