#pragma once

#include "tests/support/record_builder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QTemporaryDir;
class QWidget;

namespace fixtures {

// An OSL record: 100 channels over 10 s of a decay from 200,000 counts per channel, strong
// enough for a dead time of some tens of nanoseconds to change nearly every count.
[[nodiscard]] binx::testing::RecordFields OslRecord(std::uint8_t dtEnabled, float deadTime);

[[nodiscard]] QByteArray File(int version, const std::vector<binx::testing::RecordFields>& records);
// Two OSL records, both with the same DTenabled and DeadTime.
[[nodiscard]] QByteArray UniformFile(int version, std::uint8_t dtEnabled, float deadTime);

// Writes bytes at name inside dir, making the folders on the way; returns the absolute path.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
[[nodiscard]] QByteArray Read(const QString& path);

// The image the main window should hold after a save: bytes rewritten by the core itself.
[[nodiscard]] QByteArray Rewritten(const QByteArray& bytes, int version, bool apply, long double deadTimeNs);

// Every named control of window with its place, size, text, visibility and states, so that
// two moments can be compared whole.
[[nodiscard]] QStringList ControlStates(const QWidget& window);

// The contrast ratio (1 to 21) between the text that widget draws and its background. The
// pixels that change when showText(false) removes the text are the text; the most common
// pixel without it is the background; the text pixel farthest from it counts.
[[nodiscard]] double DrawnTextContrast(QWidget& widget, const std::function<void(bool)>& showText);

}  // namespace fixtures
