#include "count_plot.h"

#include "plot_canvas.h"
#include "text_conversion.h"

#include "app/atomic_save.h"
#include "app/error_text.h"
#include "app/failure.h"
#include "app/path_text.h"
#include "core/binx_error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <span>
#include <utility>
#include <vector>

namespace {

constexpr binx::app::Normalise kNormalisations[] = {binx::app::Normalise::None, binx::app::Normalise::FirstChannel,
                                                    binx::app::Normalise::Maximum};

}  // namespace

CountPlot::CountPlot(QWidget* parent) : QWidget(parent) {
  cnvPlot = new PlotCanvas(this);
  cnvPlot->setObjectName(QStringLiteral("cnvPlot"));
  cnvPlot->setAccessibleName(QStringLiteral("Plot of counts"));
  cnvPlot->setAccessibleDescription(QStringLiteral(
      "Drag a rectangle over the counts, or press + or -, to zoom; the arrow keys move a zoomed view; Backspace "
      "or a right click goes back one step."));

  chkLogCounts = new QCheckBox(QStringLiteral("&Logarithmic count axis"), this);
  chkLogCounts->setObjectName(QStringLiteral("chkLogCounts"));
  cboNormalise = new QComboBox(this);
  cboNormalise->setObjectName(QStringLiteral("cboNormalise"));
  cboNormalise->addItems({QStringLiteral("counts as they are"), QStringLiteral("each over its first channel"),
                          QStringLiteral("each over its maximum")});
  lblNormalise = new QLabel(QStringLiteral("&Normalise:"), this);
  lblNormalise->setObjectName(QStringLiteral("lblNormalise"));
  lblNormalise->setBuddy(cboNormalise);
  lblLargestChange = new QLabel(this);
  lblLargestChange->setObjectName(QStringLiteral("lblLargestChange"));
  lblPlotNote = new QLabel(this);
  lblPlotNote->setObjectName(QStringLiteral("lblPlotNote"));
  lblPlotNote->setWordWrap(true);

  btnExportPlot = new QPushButton(QStringLiteral("Save &plot…"), this);
  btnExportPlot->setObjectName(QStringLiteral("btnExportPlot"));
  btnExportPlot->setToolTip(QStringLiteral("The plot as PNG or SVG, at a size and resolution to choose"));
  btnExportCsv = new QPushButton(QStringLiteral("Save &channels…"), this);
  btnExportCsv->setObjectName(QStringLiteral("btnExportCsv"));
  btnExportCsv->setToolTip(QStringLiteral("The record's channels, stored and saved counts, as CSV"));

  btnResetZoom = new QPushButton(QStringLiteral("&Reset zoom"), this);
  btnResetZoom->setObjectName(QStringLiteral("btnResetZoom"));
  btnResetZoom->setToolTip(QStringLiteral(
      "Drag a rectangle over the counts, or press + or - in the plot, to zoom; Backspace or a right click goes "
      "back one step"));
  lblReadout = new QLabel(this);
  lblReadout->setObjectName(QStringLiteral("lblReadout"));
  lblReadout->setWordWrap(true);
  lblReadout->setFixedWidth(200);
  lblPlotNote->setFixedWidth(200);

  auto* side = new QVBoxLayout;
  side->addWidget(chkLogCounts);
  side->addWidget(lblNormalise);
  side->addWidget(cboNormalise);
  side->addWidget(btnResetZoom);
  side->addWidget(btnExportPlot);
  side->addWidget(btnExportCsv);
  side->addWidget(lblLargestChange);
  side->addWidget(lblReadout);
  side->addWidget(lblPlotNote);
  side->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(cnvPlot, 1);
  layout->addLayout(side);
  // Tab reaches the plot first, then the controls beside it in the order they are shown.
  setTabOrder(cnvPlot, chkLogCounts);
  setTabOrder(chkLogCounts, cboNormalise);
  setTabOrder(cboNormalise, btnResetZoom);
  setTabOrder(btnResetZoom, btnExportPlot);
  setTabOrder(btnExportPlot, btnExportCsv);

  connect(chkLogCounts, &QCheckBox::toggled, this, &CountPlot::chkLogCountsToggled);
  connect(cboNormalise, &QComboBox::currentIndexChanged, this, &CountPlot::cboNormaliseChanged);
  connect(btnExportPlot, &QPushButton::clicked, this, &CountPlot::btnExportPlotClicked);
  connect(btnExportCsv, &QPushButton::clicked, this, &CountPlot::btnExportCsvClicked);
  connect(btnResetZoom, &QPushButton::clicked, this, &CountPlot::btnResetZoomClicked);
  connect(cnvPlot, &PlotCanvas::readoutChanged, lblReadout, &QLabel::setText);
  connect(cnvPlot, &PlotCanvas::zoomChanged, btnResetZoom, &QPushButton::setEnabled);
  ShowControls();
}

void CountPlot::Plot(binx::app::RecordCounts counts, std::optional<double> outputDeadTimeSeconds,
                     const QString& note) {
  const std::string separator = binx::ui::ToUtf8(QLocale::system().decimalPoint());
  std::vector<std::pair<std::int64_t, binx::app::RecordCounts>> records;
  records.emplace_back(Source.Record, std::move(counts));
  Plot(binx::app::MakeOverlayContent(std::move(records), outputDeadTimeSeconds, separator,
                                     binx::ui::ToUtf8(SavedLegend)),
       note);
}

void CountPlot::Plot(binx::app::OverlayContent content, const QString& note) {
  if (content.SavedLegend.empty()) content.SavedLegend = binx::ui::ToUtf8(SavedLegend);
  // A new record starts unzoomed.
  cnvPlot->Show(std::move(content));
  Note = note;
  ShowNote();
  lblLargestChange->setText(binx::ui::FromUtf8(
      binx::app::LargestChangeText(CurrentCounts(), binx::ui::ToUtf8(QLocale::system().decimalPoint()))));
  ShowControls();
}

void CountPlot::ShowControls() {
  const bool anyCounts = !CurrentCounts().Stored.empty();
  btnExportPlot->setEnabled(anyCounts);
  btnExportCsv->setEnabled(anyCounts);
  btnResetZoom->setEnabled(cnvPlot->Zoomed());
}

const binx::app::RecordCounts& CountPlot::CurrentCounts() const {
  static const binx::app::RecordCounts none;
  const binx::app::OverlayContent& content = cnvPlot->Content();
  return content.Records.empty() ? none : content.Records.front().Counts;
}

void CountPlot::SetSavedLegend(const QString& text) { SavedLegend = text; }

void CountPlot::Clear(const QString& note) { Plot(binx::app::OverlayContent{}, note); }

void CountPlot::SetExportSource(binx::app::ExportSource source) { Source = std::move(source); }

bool CountPlot::WriteExport(const QString& path, const QByteArray& bytes) {
  LastExportError.clear();
  try {
    if (bytes.isEmpty()) throw binx::BinxError(binx::ErrorKind::StreamWrite);
    // A window cannot wait for a FIFO's reader, as every save of this window.
    binx::app::SaveAtomically(binx::app::PathFromUtf8(binx::ui::ToUtf8(path)),
                              std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())),
                              binx::app::ReaderWait::FailAtOnce);
    return true;
  } catch (const std::exception&) {
    LastExportError = binx::ui::FromUtf8(binx::app::WithFullStop(binx::app::CurrentFailure().Message));
    return false;
  }
}

bool CountPlot::ExportPlot(const QString& path) { return ExportPlot(path, ExportSize); }

bool CountPlot::ExportPlot(const QString& path, binx::ui::PlotImageSize size) {
  binx::app::SceneOptions options = cnvPlot->Options();
  // On paper, not on the desktop's colours.
  options.Palette = binx::app::ScenePalette{};
  const binx::app::OverlayContent& content = cnvPlot->Content();
  if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
    return WriteExport(path, binx::ui::PlotPng(content, std::move(options), Source, cnvPlot->font(), size));
  }
  return WriteExport(path, binx::ui::PlotSvg(content, std::move(options), Source, cnvPlot->font(), size));
}

bool CountPlot::ExportCsv(const QString& path) {
  const std::string text = binx::app::CountsCsv(Source, CurrentCounts());
  return WriteExport(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

namespace {

// Beside the opened file, named for the file, the record and the Output settings.
QString SuggestedPath(const binx::app::ExportSource& source, const char* extension) {
  const QFileInfo opened(binx::ui::FromUtf8(source.FileName));
  return QDir(opened.absolutePath()).filePath(binx::ui::FromUtf8(binx::app::ExportFileName(source, extension)));
}

}  // namespace

void CountPlot::btnExportPlotClicked() {
  binx::ui::PlotSizeDialog sizes(ExportSize, this);
  if (sizes.exec() != QDialog::Accepted) return;
  ExportSize = sizes.Size();
  QString filter = QStringLiteral("PNG image (*.png)");
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save plot"), SuggestedPath(Source, "png"),
                                                    QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"), &filter);
  if (path.isEmpty()) return;
  if (!ExportPlot(path)) QMessageBox::warning(this, QStringLiteral("Save plot"), LastExportError);
}

void CountPlot::btnExportCsvClicked() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save channels"), SuggestedPath(Source, "csv"),
                                                    QStringLiteral("Comma-separated values (*.csv)"));
  if (path.isEmpty()) return;
  if (!ExportCsv(path)) QMessageBox::warning(this, QStringLiteral("Save channels"), LastExportError);
}

void CountPlot::btnResetZoomClicked() { cnvPlot->ResetZoom(); }

void CountPlot::chkLogCountsToggled(bool checked) { cnvPlot->SetLogCounts(checked); }

void CountPlot::cboNormaliseChanged(int index) {
  if (index >= 0 && index < static_cast<int>(std::size(kNormalisations))) {
    cnvPlot->SetNormalise(kNormalisations[index]);
    ShowNote();
  }
}

void CountPlot::ShowNote() {
  // What the window says of the records, then what the plot says of its curves.
  const QString curves = binx::ui::FromUtf8(cnvPlot->Scene().Note);
  lblPlotNote->setText(Note.isEmpty() || curves.isEmpty() ? Note + curves : Note + QLatin1Char('\n') + curves);
}
