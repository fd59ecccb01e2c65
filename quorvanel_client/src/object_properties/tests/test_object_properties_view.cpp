/*
 * Widget tests for ObjectPropertiesView and PropertyLine, run under the QApplication created in
 * main. They check plain-text display of markup from model data, one callback call per click, row
 * order, wrapping of the action buttons in a narrow view, label and value colours measured on a
 * grabbed image, and elision with whole-text tool tips.
 */
#include <gtest/gtest.h>
#include <elided_text/elided_label.h>
#include <object_properties/object_properties_view.h>
#include <object_properties/property_line.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace qv {
namespace {

// The label and user string hold markup so plain-text display can be checked; layer 0 gives a
// layer row only when the layer list has an entry.
ModelObject part(bool hasMesh) {
    ModelObject o;
    o.objectId = QStringLiteral("id-1");
    o.sourceId = QStringLiteral("src-1");
    o.label = QStringLiteral("<b>P-1</b>");
    o.geometry = QStringLiteral("Brep");
    o.hasMesh = hasMesh;
    o.layer = 0;
    o.userStrings = {{QStringLiteral("Not"), QStringLiteral("<img src='x'>")}};
    return o;
}

TEST(ObjectPropertiesView, PartWithMeshHasActionsAndRowsInOrder) {
    int zoom = 0, hide = 0, isolate = 0;
    // One layer without a parent, so the layer row shows its bare name; the location row must come
    // first.
    ObjectPropertiesView view(part(true), {{QStringLiteral("Gövde"), std::nullopt}},
                              {{QStringLiteral("Posta"), QStringLiteral("Fr 12")}},
                              {[&] { ++zoom; }, [&] { ++hide; }, [&] { ++isolate; }});
    EXPECT_EQ(view.findChild<QLabel*>("selection-label")->text(), "<b>P-1</b>");
    view.findChild<QPushButton*>("object-zoom")->click();
    view.findChild<QPushButton*>("object-hide")->click();
    view.findChild<QPushButton*>("object-hide")->click();
    view.findChild<QPushButton*>("object-isolate")->click();
    // Hide clicked twice counts 2, so each click runs its callback exactly once.
    EXPECT_EQ(std::tuple(zoom, hide, isolate), std::tuple(1, 2, 1));
    QStringList lines;
    for (std::size_t i = 0; i < view.rows().size(); ++i)
        lines << view.findChild<PropertyLine*>(QStringLiteral("object-row-%1").arg(i))->text();
    // Location row, layer, kind, user string, then the two identifiers; the part sets no size or
    // deviation, so no rows appear for them.
    EXPECT_EQ(lines, (QStringList{"Posta: Fr 12", "Katman: Gövde", "Tür: Brep", "Not: <img src='x'>",
                                  "Kaynak kimliği: src-1", "Nesne kimliği: id-1"}));
    // Every label must be plain text so the markup above shows literally.
    for (QLabel* label : view.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(ObjectPropertiesView, PartWithoutMeshHasNoActionsButAllRows) {
    ObjectPropertiesView view(part(false), {}, {}, {});
    EXPECT_EQ(view.findChild<QPushButton*>("object-zoom"), nullptr);
    EXPECT_EQ(view.findChild<QPushButton*>("object-hide"), nullptr);
    EXPECT_EQ(view.findChild<QPushButton*>("object-isolate"), nullptr);
    // Kind, the user string and the two identifiers; layer 0 lies outside the empty list.
    ASSERT_EQ(view.rows().size(), 4u);  // no layer among no layers
    EXPECT_EQ(view.rows().front().label, "Tür");
}

TEST(ObjectPropertiesView, ActionButtonsWrapInANarrowPanel) {
    // Empty actions still give buttons, since the part has a mesh.
    ObjectPropertiesView view(part(true), {}, {}, {});
    view.resize(1000, 400);
    view.show();
    QCoreApplication::processEvents();
    auto* zoom = view.findChild<QPushButton*>("object-zoom");
    auto* isolate = view.findChild<QPushButton*>("object-isolate");
    // At 1000 pixels all three buttons share one line.
    EXPECT_EQ(zoom->geometry().top(), isolate->geometry().top());
    // Narrower than the three buttons side by side: the last one goes to a line of its own, and
    // every button stays whole inside the view.
    const int narrow = zoom->sizeHint().width() + isolate->sizeHint().width();
    view.resize(narrow, 400);
    QCoreApplication::processEvents();
    EXPECT_GT(isolate->geometry().top(), zoom->geometry().bottom());
    for (QPushButton* button : view.findChildren<QPushButton*>())
        EXPECT_LE(button->mapTo(&view, QPoint(button->width(), 0)).x(), narrow)
            << button->objectName().toStdString();
    // The first property row lies below the wrapped buttons, showing the view reserved the wrapped
    // height.
    EXPECT_GT(view.findChild<PropertyLine*>("object-row-0")->mapTo(&view, QPoint()).y(),
              isolate->mapTo(&view, QPoint(0, isolate->height())).y());
}

// How many pixels of a grab lie in [left, right) and are near `colour` (text is antialiased: its
// strongest pixels carry the pen's colour).
int pixelsNear(const QImage& image, int left, int right, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, left); x < std::min(right, image.width()); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                90)
                ++count;
        }
    return count;
}

TEST(PropertyLine, MutedLabelThenTheValueOnOneElidedLine) {
    QWidget panel;
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, Qt::black);
    // Distinct red and green pens let each pixel be credited to the label or to the value.
    palette.setColor(QPalette::PlaceholderText, QColor(255, 40, 40));  // muted
    palette.setColor(QPalette::WindowText, QColor(40, 255, 40));       // normal
    panel.setPalette(palette);
    panel.setAutoFillBackground(true);
    const QString value = QStringLiteral("Çok uzun bir değer: köşebent L 100x100x10, kaynaklı, astar ve iki kat boya");
    auto* line = new PropertyLine({QStringLiteral("Katman"), value}, &panel);
    EXPECT_EQ(line->labelText(), QStringLiteral("Katman: "));
    EXPECT_EQ(line->accessibleName(), QStringLiteral("Katman: ") + value);
    const int oneLine = line->sizeHint().height();
    // Less than two font heights means the line never wraps.
    EXPECT_LT(oneLine, 2 * line->fontMetrics().height());
    panel.show();

    const int labelWidth = line->labelPart()->sizeHint().width();
    // The full hint width fits the value; the label width plus 60 forces the value to be cut.
    for (const int width : {line->sizeHint().width(), labelWidth + 60}) {
        SCOPED_TRACE(width);
        panel.resize(width, oneLine);
        // The panel has no layout, so the line is placed by hand.
        line->setGeometry(0, 0, width, oneLine);
        QCoreApplication::processEvents();
        const bool fits = width >= line->sizeHint().width();
        // The label whole and first, the value after it on the same line, cut when it does not fit.
        EXPECT_EQ(line->labelPart()->text(), QStringLiteral("Katman: "));
        EXPECT_EQ(line->labelPart()->geometry().top(), line->valuePart()->geometry().top());
        EXPECT_LE(line->labelPart()->geometry().right(), line->valuePart()->geometry().left());
        EXPECT_EQ(line->valuePart()->text() == value, fits);
        EXPECT_EQ(line->valuePart()->text().endsWith(QStringLiteral("…")), !fits);
        // No tool tip when the value fits; when cut, the tool tip holds the whole value as rich
        // text.
        EXPECT_EQ(line->valuePart()->toolTip(),
                  fits ? QString() : Qt::convertFromPlainText(value, Qt::WhiteSpaceNormal));

        const QImage grab = panel.grab().toImage();
        // Pixels left of the value's edge belong to the label, the rest to the value.
        const int split = line->valuePart()->geometry().left();
        // The label in the muted colour only, the value in the normal colour only.
        EXPECT_GT(pixelsNear(grab, 0, split, QColor(255, 40, 40)), 10);
        EXPECT_EQ(pixelsNear(grab, 0, split, QColor(40, 255, 40)), 0);
        EXPECT_GT(pixelsNear(grab, split, width, QColor(40, 255, 40)), 10);
        EXPECT_EQ(pixelsNear(grab, split, width, QColor(255, 40, 40)), 0);
    }

    // A key wider than the line: the label is cut too, and its tool tip holds it whole.
    line->setGeometry(0, 0, labelWidth / 2, oneLine);
    QCoreApplication::processEvents();
    EXPECT_TRUE(line->labelPart()->text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(line->labelPart()->toolTip(), Qt::convertFromPlainText(QStringLiteral("Katman: "), Qt::WhiteSpaceNormal));
}

TEST(ObjectPropertiesView, LongRowsStayOneLineInANarrowPanel) {
    ModelObject object = part(true);
    // A 400-character user string, far wider than 280 pixels.
    object.userStrings = {{QStringLiteral("Açıklama"), QString(400, QLatin1Char('x'))}};
    ObjectPropertiesView view(object, {}, {}, {});
    view.resize(280, 400);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_LE(view.width(), 280);
    for (PropertyLine* line : view.findChildren<PropertyLine*>()) {
        SCOPED_TRACE(line->text().toStdString());
        EXPECT_LT(line->height(), 2 * line->fontMetrics().height());
        EXPECT_LE(line->mapTo(&view, QPoint(line->width(), 0)).x(), 280);
    }
    // With no layers there is no layer row, so row 0 is the kind and row 1 the user string.
    auto* notes = view.findChild<PropertyLine*>(QStringLiteral("object-row-1"));
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->valuePart()->text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(notes->valuePart()->toolTip(), Qt::convertFromPlainText(QString(400, QLatin1Char('x')), Qt::WhiteSpaceNormal));
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // A QApplication must exist before any widget is created, so it comes before the tests run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
