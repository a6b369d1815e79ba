#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

// Deals with the modal dialogs and boxes that come up while an action runs, one step for each
// in the order given. A step must close its modal widget; one that does not (a failed check
// returns early) is rejected, and so is a modal widget that no step was left for, so that
// exec() never blocks the test.
class ModalDriver : public QObject {
 public:
  using Step = std::function<void(QWidget* modal)>;
  explicit ModalDriver(std::vector<Step> steps);

  [[nodiscard]] bool AllStepsDone() const { return next_ == steps_.size(); }
  [[nodiscard]] const QStringList& Problems() const { return problems_; }

 private:
  void Poll();

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  QTimer timer_;
  QStringList problems_;
  QList<QPointer<QWidget>> seen_;
};

// The widget of type T named name inside modal, for the steps' checks.
template <typename T>
T* Find(QWidget* modal, const char* name) {
  return modal->findChild<T*>(QString::fromLatin1(name));
}
