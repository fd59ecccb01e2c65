// The one-line eliding label and button on real widgets: cut with "…" to their width, whole when
// there is room, sized from the full text, the full text in the tool tip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QTextDocumentFragment>

#include "elided_text/elided_button.h"
#include "elided_text/elided_label.h"
#include "elided_text/wrapping_text.h"

namespace qv {
namespace {

// What a tool tip reads as (tool tips are rich text; model data in them must read back as typed).
QString tipText(const QWidget& widget) {
    return QTextDocumentFragment::fromHtml(widget.toolTip()).toPlainText();
}

const QString kLong = QStringLiteral("Posta 151 ile 152 arası iskele borda boyuna perde takviyesi (Gemi B-12)");

TEST(ElidedLabel, CutsWithAnEllipsisToItsWidthAndShowsTheWholeTextWhenItFits) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* label = new ElidedLabel(kLong);
    row->addWidget(label);
    const int full = QFontMetrics(label->font()).horizontalAdvance(kLong);
    EXPECT_GE(label->sizeHint().width(), full);
    window.show();
    const struct {
        int width;
        bool cut;
    } cases[] = {{120, true}, {260, true}, {full + 60, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.width);
        window.resize(each.width, 40);
        QApplication::processEvents();
        EXPECT_EQ(label->elided(), each.cut);
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width());
        if (each.cut) {
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
            // Cut between letters: the shown text is the start of the full one.
            EXPECT_TRUE(kLong.startsWith(label->text().chopped(1)));
            EXPECT_EQ(tipText(*label), kLong);
        } else {
            EXPECT_EQ(label->text(), kLong);
            EXPECT_TRUE(label->toolTip().isEmpty());
        }
        EXPECT_EQ(label->accessibleName(), kLong);
    }
    // A new text is cut to the same width at once; markup in it stays text.
    window.resize(120, 40);
    QApplication::processEvents();
    label->setFullText(QStringLiteral("<b>kalın</b> görünmemeli, düz metin olarak kalmalı"));
    EXPECT_TRUE(label->elided());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(tipText(*label), QStringLiteral("<b>kalın</b> görünmemeli, düz metin olarak kalmalı"));
}

TEST(ElidedButton, SizesFromTheFullTextAndCutsWhenNarrower) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* button = new ElidedButton;
    const QString text = QStringLiteral("Açık modeli firmaya yayınla: ") + kLong;
    button->setFullText(text);
    row->addWidget(button);
    const QSize whole = button->sizeHint();
    EXPECT_GT(whole.width(), QFontMetrics(button->font()).horizontalAdvance(text));
    window.show();
    window.resize(300, 60);
    QApplication::processEvents();
    EXPECT_TRUE(button->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(text.startsWith(button->text().chopped(1)));
    EXPECT_EQ(tipText(*button), text);
    EXPECT_EQ(button->sizeHint(), whole);  // the shown text does not shrink the hint
    window.resize(whole.width() + 40, 60);
    QApplication::processEvents();
    EXPECT_EQ(button->text(), text);
    EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST(WrappingText, BreaksAWordWiderThanTheLineAndGrowsInHeight) {
    const QString path = QStringLiteral("/srv/tersane/projeler/2026/gemi_B12/modeller/revizyonlar/"
                                        "blok_B12_iskele_borda_boyuna_perde_takviyesi_son_hali.3dm");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* text = new WrappingText(QStringLiteral("Yol: ") + path);
    column->addWidget(text);
    column->addStretch(1);
    window.resize(220, 400);
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    // Nothing runs past the widget's width: the path is broken inside, over several lines.
    EXPECT_LE(text->width(), 220);
    EXPECT_LE(text->document()->size().width(), text->viewport()->width() + 1);
    const int line = QFontMetrics(text->font()).lineSpacing();
    EXPECT_GE(text->height(), 3 * line);
    EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
    // The text is kept as written (no inserted breaks) and stays plain.
    EXPECT_EQ(text->text(), QStringLiteral("Yol: ") + path);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // Wider: fewer lines, less height.
    const int narrowHeight = text->height();
    window.resize(700, 400);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_LT(text->height(), narrowHeight);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
