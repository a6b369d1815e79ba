// Times the main window's open of a BINX file beside `cat FILE > /dev/null`, in one run, on
// the same (cached) file: the window should open a file at about the speed it can be read.
//
//   bench_window_open FILE [RUNS]      (RUNS defaults to 7; offscreen unless a display is set)
//
// Prints the median of each and their ratio.

#include "ui/main_window.h"
#include "ui/user_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Answers every open dialog with one path and counts what would have been shown.
class FixedPathDialogs final : public binx::ui::UserDialogs {
 public:
  explicit FixedPathDialogs(QString path) : path_(std::move(path)) {}
  std::optional<QString> ChooseOpenPath(QWidget*) override { return path_; }
  std::optional<QString> ChooseSavePath(QWidget*, const QString&, const QString&) override { return {}; }
  void ShowInformation(QWidget*, const QString&, const QString& text) override { Fail(text); }
  void ShowError(QWidget*, const QString&, const QString& text) override { Fail(text); }

 private:
  static void Fail(const QString& text) {
    std::fprintf(stderr, "bench_window_open: the open failed: %s\n", qPrintable(text));
    std::exit(1);
  }
  QString path_;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double TimeCat(const char* path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string catPath = "/bin/cat";
  std::string file = path;
  char* argv[] = {catPath.data(), file.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) std::exit(1);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bench_window_open FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 7;
  if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication application(argc, argv);
  FixedPathDialogs dialogs(QString::fromLocal8Bit(argv[1]));
  TForm1 window(dialogs);
  window.show();
  auto* open = window.findChild<QAbstractButton*>(QStringLiteral("btnOpen"));
  auto* verdict = window.findChild<QLabel*>(QStringLiteral("lblDTconsistancy"));

  (void)TimeCat(argv[1]);  // both start from the page cache
  std::vector<double> cat;
  std::vector<double> windowOpen;
  for (int i = 0; i < runs; ++i) {
    cat.push_back(TimeCat(argv[1]));
    verdict->clear();
    const auto start = std::chrono::steady_clock::now();
    open->click();
    windowOpen.push_back(Seconds(std::chrono::steady_clock::now() - start));
    if (verdict->text().isEmpty()) {
      std::fprintf(stderr, "bench_window_open: the window shows no verdict\n");
      return 1;
    }
  }
  const double catMedian = Median(cat);
  const double openMedian = Median(windowOpen);
  std::printf("cat FILE > /dev/null   %8.4f s (median of %d)\n", catMedian, runs);
  std::printf("window open            %8.4f s (median of %d)\n", openMedian, runs);
  std::printf("ratio                  %8.2f\n", openMedian / catMedian);
  return 0;
}
