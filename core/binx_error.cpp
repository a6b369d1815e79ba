#include "binx_error.h"

#include "messages.h"

namespace binx {

BinxError::BinxError(ErrorKind kind) : std::runtime_error(TextOf(kind)), kind_(kind) {}

BinxError::BinxError(ErrorKind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind) {}

const char* TextOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::StreamRead: return messages::StreamRead;
    case ErrorKind::StreamWrite: return messages::StreamWrite;
    case ErrorKind::RangeCheck: return messages::RangeCheck;
    case ErrorKind::InvalidOperation: return messages::InvalidOperation;
    case ErrorKind::DivisionByZero: return messages::DivisionByZero;
    case ErrorKind::Overflow: return messages::Overflow;
    case ErrorKind::OutOfMemory: return messages::OutOfMemory;
    case ErrorKind::UnsupportedVersion: return messages::UnsupportedVersion;
    case ErrorKind::CountOutOfRange:
    case ErrorKind::CannotOpen:
    case ErrorKind::CannotCreate:
    case ErrorKind::InvalidNumberText:
      break;
  }
  return "";
}

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const bool placeholder = format[i] == '%' && i + 1 < format.size() &&
                             (format[i + 1] == 's' || format[i + 1] == 'd');
    if (placeholder && next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace binx
