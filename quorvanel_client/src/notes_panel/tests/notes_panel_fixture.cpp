/*
 * Creates the one QApplication every widget test needs, through a gtest environment set up before
 * the first test and torn down after the last, and adds helpers that paste text through the
 * clipboard and find a shown note editor.
 */
#include "notes_panel_fixture.h"

#include <QClipboard>
#include <QPlainTextEdit>

namespace {

// One QApplication for the whole program (the shared gtest main is used).
class WidgetApplication : public testing::Environment {
public:
    // QApplication keeps references to argc and argv, so both live in members that outlast app_.
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "notes_panel";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new WidgetApplication);

}  // namespace

namespace qv::test {

void pasteInto(QWidget* field, const QString& text) {
    auto* edit = qobject_cast<QPlainTextEdit*>(field);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
}

NoteEditor* openedEditor(QWidget* parent) {
    NoteEditor* editor = nullptr;
    waitFor([&] {
        for (NoteEditor* e : parent->window()->findChildren<NoteEditor*>())
            if (e->isVisible()) editor = e;
        // Editors outside the host window's object tree are looked for among the top-level widgets
        // instead.
        if (!editor)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* e = qobject_cast<NoteEditor*>(w); e && e->isVisible()) editor = e;
        return editor != nullptr;
    });
    return editor;
}

}  // namespace qv::test
