#include "modal_driver.h"

#include <QApplication>
#include <QDialog>

ModalDriver::ModalDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
  connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
  timer_.start(10);
}

void ModalDriver::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  // A dialog used again (the file dialogs are kept) is a new step once it has been closed.
  seen_.removeIf([](const QPointer<QWidget>& seen) { return seen.isNull() || !seen->isVisible(); });
  for (const QPointer<QWidget>& seen : seen_) {
    if (seen == modal) return;  // its step is still running (a nested box is up) or it is closing
  }
  seen_ << modal;
  const auto reject = [modal] {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    else modal->close();
  };
  if (next_ >= steps_.size()) {
    problems_ << QStringLiteral("no step for %1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()),
                                                           modal->windowTitle());
    reject();
    return;
  }
  // A step may bring up a box of its own (the overwrite question), whose exec() the polling
  // timer could not reach while its own timeout were still running: the step runs apart.
  const QPointer<QWidget> guard(modal);
  const std::size_t index = next_++;
  QTimer::singleShot(0, this, [this, guard, index, reject] {
    if (guard.isNull()) return;
    steps_[index](guard.data());
    if (!guard.isNull() && guard->isVisible()) {
      problems_ << QStringLiteral("step %1 left \"%2\" open").arg(index + 1).arg(guard->windowTitle());
      reject();
    }
  });
}
