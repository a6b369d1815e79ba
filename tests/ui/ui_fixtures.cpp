#include "ui_fixtures.h"

#include "core/dead_time_rewrite.h"
#include "core/file_image.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <stdexcept>

namespace fixtures {

binx::testing::RecordFields OslRecord(std::uint8_t dtEnabled, float deadTime) {
  binx::testing::RecordFields record;
  record.MeasType = 2;
  record.RangeStart = 0.0F;
  record.RangeEnd = 10.0F;
  record.DTenabled = dtEnabled;
  record.DeadTime = deadTime;
  for (int channel = 0; channel < 100; ++channel) {
    record.Counts.push_back(static_cast<std::int32_t>(std::lround(200000.0 * std::exp(-channel / 12.0) + 40.0)));
  }
  return record;
}

QByteArray File(int version, const std::vector<binx::testing::RecordFields>& records) {
  const std::vector<std::uint8_t> bytes = binx::testing::BuildFile(version, records);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QByteArray UniformFile(int version, std::uint8_t dtEnabled, float deadTime) {
  return File(version, {OslRecord(dtEnabled, deadTime), OslRecord(dtEnabled, deadTime)});
}

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write the test file " + path.toStdString());
  }
  return path;
}

QByteArray Read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QByteArray Rewritten(const QByteArray& bytes, int version, bool apply, long double deadTimeNs) {
  binx::FileImage image = binx::FileImage::FromBytes(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
  binx::RewriteDeadTime(image, version, apply, deadTimeNs);
  const std::span<const std::uint8_t> out = image.Bytes();
  return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

QStringList ControlStates(const QWidget& window) {
  QStringList states;
  for (const QWidget* control : window.findChildren<QWidget*>()) {
    // The dialogs the window owns are windows of their own, with their own memory.
    if (control->objectName().isEmpty() || control->window() != &window) continue;
    QString text;
    QString checked;
    if (const auto* label = qobject_cast<const QLabel*>(control)) text = label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) text = edit->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) text = group->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
      text = button->text();
      checked = button->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    }
    const QRect g = control->geometry();
    states << QStringLiteral("%1 [%2] %3,%4 %5x%6 %7 %8 %9")
                  .arg(control->objectName(), text)
                  .arg(g.x())
                  .arg(g.y())
                  .arg(g.width())
                  .arg(g.height())
                  .arg(control->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"),
                       control->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"), checked);
  }
  std::sort(states.begin(), states.end());
  return states;
}

namespace {

double RelativeLuminance(QRgb rgb) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

double DrawnTextContrast(QWidget& widget, const std::function<void(bool)>& showText) {
  showText(true);
  const QImage with = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  showText(false);
  const QImage without = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  showText(true);
  std::map<QRgb, int> frequency;
  for (int y = 0; y < without.height(); ++y) {
    for (int x = 0; x < without.width(); ++x) ++frequency[without.pixel(x, y)];
  }
  const QRgb background =
      std::max_element(frequency.begin(), frequency.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
          ->first;
  double best = 1.0;
  for (int y = 0; y < with.height(); ++y) {
    for (int x = 0; x < with.width(); ++x) {
      if (with.pixel(x, y) != without.pixel(x, y)) best = std::max(best, Contrast(with.pixel(x, y), background));
    }
  }
  return best;
}

}  // namespace fixtures
