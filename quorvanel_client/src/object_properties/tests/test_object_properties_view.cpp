#include <gtest/gtest.h>
#include <object_properties/object_properties_view.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace qv {
namespace {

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
    ObjectPropertiesView view(part(true), {{QStringLiteral("Gövde"), std::nullopt}},
                              {{QStringLiteral("Posta"), QStringLiteral("Fr 12")}},
                              {[&] { ++zoom; }, [&] { ++hide; }, [&] { ++isolate; }});
    EXPECT_EQ(view.findChild<QLabel*>("selection-label")->text(), "<b>P-1</b>");
    view.findChild<QPushButton*>("object-zoom")->click();
    view.findChild<QPushButton*>("object-hide")->click();
    view.findChild<QPushButton*>("object-hide")->click();
    view.findChild<QPushButton*>("object-isolate")->click();
    EXPECT_EQ(std::tuple(zoom, hide, isolate), std::tuple(1, 2, 1));
    QStringList lines;
    for (std::size_t i = 0; i < view.rows().size(); ++i)
        lines << view.findChild<QLabel*>(QStringLiteral("object-row-%1").arg(i))->text();
    EXPECT_EQ(lines, (QStringList{"Posta: Fr 12", "Katman: Gövde", "Tür: Brep", "Not: <img src='x'>",
                                  "Kaynak kimliği: src-1", "Nesne kimliği: id-1"}));
    for (QLabel* label : view.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(ObjectPropertiesView, PartWithoutMeshHasNoActionsButAllRows) {
    ObjectPropertiesView view(part(false), {}, {}, {});
    EXPECT_EQ(view.findChild<QPushButton*>("object-zoom"), nullptr);
    EXPECT_EQ(view.findChild<QPushButton*>("object-hide"), nullptr);
    EXPECT_EQ(view.findChild<QPushButton*>("object-isolate"), nullptr);
    ASSERT_EQ(view.rows().size(), 4u);  // no layer among no layers
    EXPECT_EQ(view.rows().front().label, "Tür");
}

TEST(ObjectPropertiesView, ActionButtonsWrapInANarrowPanel) {
    ObjectPropertiesView view(part(true), {}, {}, {});
    view.resize(1000, 400);
    view.show();
    QCoreApplication::processEvents();
    auto* zoom = view.findChild<QPushButton*>("object-zoom");
    auto* isolate = view.findChild<QPushButton*>("object-isolate");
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
    EXPECT_GT(view.findChild<QLabel*>("object-row-0")->mapTo(&view, QPoint()).y(),
              isolate->mapTo(&view, QPoint(0, isolate->height())).y());
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
