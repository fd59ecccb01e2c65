/*
 * Builds the import card and keeps it current: one column holding a progress frame and an error
 * frame, and refresh shows at most one of them. setInputs stores the caller's inputs and, when the
 * running import's job differs from the one followed, moves the progressChanged connection to the
 * new job, then refreshes. From then on each progress change of that job calls refresh again,
 * which reads the fraction, the stage label and the running time anew. The cancel and close
 * buttons look into the stored inputs only when clicked, so they act on what setInputs gave last.
 */
#include "viewer_panels/import_card.h"

#include <elided_text/elided_label.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <model_import/import_job.h>
#include <model_import/model_library.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "viewer_panels/panel_text.h"

namespace qv {

// Builds both frames once; the refresh at the end hides both, since default inputs have no running
// import and no message.
ImportCard::ImportCard(PanelColors colors, QWidget* parent) : QFrame(parent), colors_(std::move(colors)) {
    setObjectName(QStringLiteral("import-card"));
    setMaximumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    progress_ = new QFrame;
    progress_->setObjectName(QStringLiteral("import-progress"));
    // The card colour is written as #AARRGGBB so a translucent theme colour keeps its alpha in the
    // style sheet; the outline is written without alpha.
    progress_->setStyleSheet(QStringLiteral("#import-progress { background: %1; border: 1px solid %2; "
                                            "border-radius: 12px; }")
                                 .arg(colors_.card.name(QColor::HexArgb), colors_.outline.name()));
    auto* progressColumn = new QVBoxLayout(progress_);
    progressColumn->setContentsMargins(12, 8, 12, 10);
    auto* top = new QHBoxLayout;
    // Sized from the whole "İçe aktarılıyor: …" line, so the card grows with it up to its 380 pixels;
    // past that the line is cut with "…".
    importing_ = new ElidedLabel;
    importing_->setObjectName(QStringLiteral("import-title"));
    top->addWidget(importing_, 1);
    cancel_ = new QPushButton;
    cancel_->setObjectName(QStringLiteral("import-cancel"));
    cancel_->setFlat(true);
    top->addWidget(cancel_);
    progressColumn->addLayout(top);
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("import-bar"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    progressColumn->addWidget(bar_);
    stage_ = new QLabel;
    stage_->setObjectName(QStringLiteral("import-stage"));
    stage_->setTextFormat(Qt::PlainText);
    progressColumn->addWidget(stage_);
    column->addWidget(progress_);

    error_ = new QFrame;
    error_->setObjectName(QStringLiteral("import-error"));
    error_->setStyleSheet(QStringLiteral("#import-error { background: %1; border-radius: 12px; }")
                              .arg(colors_.errorContainer.name(QColor::HexArgb)));
    auto* errorRow = new QHBoxLayout(error_);
    errorRow->setContentsMargins(12, 8, 6, 8);
    errorText_ = new QLabel;
    errorText_->setObjectName(QStringLiteral("import-error-text"));
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    // The text colour is set on this label's palette alone, so the error text draws in the theme's
    // on-container colour.
    QPalette palette = errorText_->palette();
    palette.setColor(QPalette::WindowText, colors_.onErrorContainer);
    errorText_->setPalette(palette);
    errorRow->addWidget(errorText_, 1);
    errorClose_ = new QToolButton;
    errorClose_->setObjectName(QStringLiteral("import-error-close"));
    errorClose_->setAutoRaise(true);
    errorClose_->setIcon(fontIcon(QStringLiteral("close"), colors_.onErrorContainer, 20));
    errorRow->addWidget(errorClose_, 0, Qt::AlignTop);
    column->addWidget(error_);

    // Both handlers read inputs_ at click time, so they reach the import and close callback of the
    // latest setInputs; with none set a click does nothing.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (inputs_.running) inputs_.running->cancel();
    });
    connect(errorClose_, &QToolButton::clicked, this, [this] {
        if (inputs_.close) inputs_.close();
    });
    refresh();
}

void ImportCard::setInputs(ImportCardInputs inputs) {
    inputs_ = std::move(inputs);
    ImportJob* job = inputs_.running ? inputs_.running->job() : nullptr;
    // job_ is a QPointer, so a job destroyed meanwhile compares as null here; the old connection
    // is cut first so a replaced job no longer refreshes the card.
    if (job != job_) {
        if (job_) disconnect(job_, nullptr, this, nullptr);
        job_ = job;
        // The card has no timer: the running time is read again at each progress change.
        if (job_) connect(job_, &ImportJob::progressChanged, this, &ImportCard::refresh);
    }
    refresh();
}

// True for a running import even while a message waits; refresh then shows the progress frame and
// keeps the message hidden until no import runs.
bool ImportCard::hasContent() const {
    return inputs_.running != nullptr || inputs_.message.has_value();
}

void ImportCard::refresh() {
    const bool running = inputs_.running != nullptr;
    progress_->setVisible(running);
    error_->setVisible(!running && inputs_.message.has_value());
    if (running) {
        const QString text = qv::tr(QStringLiteral("İçe aktarılıyor: ") + inputs_.sourceName);
        importing_->setFullText(text);
        cancel_->setText(qv::tr("İptal"));
        // job_ may be null (no job given, or the job was destroyed); a default ImportProgress and
        // a zero running time are used then.
        const ImportJob* job = job_.data();
        const ImportProgress progress = job ? job->progress() : ImportProgress{};
        if (const std::optional<double> fraction = progress.fraction()) {
            bar_->setRange(0, 1000);
            // The fraction is scaled to thousandths and rounded half up: 0.4567 gives 456.7 + 0.5
            // = 457.2, stored as 457.
            bar_->setValue(int(*fraction * 1000 + 0.5));
        } else {
            // A range of 0 to 0 is the bar that runs without a value.
            bar_->setRange(0, 0);
            bar_->setValue(0);
        }
        const std::chrono::milliseconds elapsed = job ? job->elapsed() : std::chrono::milliseconds(0);
        // The stage label and the running time share one line, e.g. a label followed by " · 1:15"
        // after 75 s.
        stage_->setText(qv::tr(progress.label()) + QStringLiteral(" · ") + elapsedText(elapsed));
    } else if (inputs_.message) {
        // Only a message of an import attempt names its source; any other stands alone, so it never
        // blames a file it is not about.
        const QString text = inputs_.messageSource
                                 ? qv::tr(QStringLiteral("%1 içe aktarılamadı:\n%2")
                                              .arg(*inputs_.messageSource, *inputs_.message))
                                 : qv::tr(*inputs_.message);
        errorText_->setText(text);
        errorClose_->setToolTip(qv::tr("Kapat"));
    }
}

}  // namespace qv
