#pragma once

#include <model_package/model_object.h>

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace qv {

class NamingRow;

// The few theme colours the two dialogs paint with (the app passes its theme's; tests keep these).
struct NamingDialogColors {
    QColor primary{0x4d, 0xa3, 0xff};
    QColor onPrimary{0x04, 0x17, 0x2b};
    QColor selectedRow{0x1e, 0x3a, 0x5c};  // the rows of chosen levels and of the current name
    QColor muted{0x9a, 0xa7, 0xb8};        // explanations, sample values, empty marks
};

// Widths in logical pixels.
inline constexpr int kTreeDialogWidth = 480;
inline constexpr int kPartNameDialogWidth = 460;
// Sample values (and attribute names) come from the model: shown as plain text, cut with an ellipsis.
inline constexpr int kNamingSampleWidth = 180;

// Chooses the attributes (user-string keys) whose values build the levels of the part tree, in order,
// at most five. Rows are the attributes of the examples map in its order, then the current levels
// that are not among them; a tap on a row adds it as the last level or removes it (the later levels
// move up). Shortcut chips empty the levels ("tree-source") or set them to the work-breakdown
// attributes present ("tree-breakdown", when at least two are). "tree-apply" closes with the levels
// (an empty list: the file's layers); cancelling closes without a result. Controls carry their keys
// as objectName: "tree-dialog", "tree-source", "tree-breakdown", "tree-empty", "tree-level-" + the
// attribute, "tree-apply", "tree-cancel". UI thread.
class TreeDialog : public QDialog {
    Q_OBJECT
public:
    TreeDialog(QStringList current, UserStrings examples, NamingDialogColors colors = {},
               QWidget* parent = nullptr);
    ~TreeDialog() override;

    // The work-breakdown attributes in their order: block, panel, module, subpanel.
    static const QStringList& breakdownAttributes();

    // The levels chosen so far.
    const QStringList& levels() const { return levels_; }
    // The work-breakdown attributes among the examples' keys, in breakdown order.
    const QStringList& breakdown() const { return breakdown_; }
    // A tap on the attribute's row.
    void toggle(const QString& attribute);
    // The levels it closed with through "tree-apply"; none until then (and after a cancel).
    const std::optional<QStringList>& chosenLevels() const { return result_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QStringList levels_;
    QStringList breakdown_;
    std::vector<NamingRow*> rows_;
    QPushButton* apply_ = nullptr;
    std::optional<QStringList> result_;
};

// Chooses the attribute that names the parts: "Dosyadaki ad" (the name in the file, key
// "part-name-source") or one attribute of the examples map ("part-name-" + the attribute), each with
// its sample value. A tap closes with the choice; "Vazgeç" ("part-name-cancel") without one. Key of
// the dialog: "part-name-dialog". UI thread.
class PartNameDialog : public QDialog {
    Q_OBJECT
public:
    // A choice: the attribute, or none for the name in the file.
    using Choice = std::optional<QString>;

    PartNameDialog(std::optional<QString> current, QString fileNameSample, UserStrings examples,
                   NamingDialogColors colors = {}, QWidget* parent = nullptr);
    ~PartNameDialog() override;

    // The choice it closed with; none until then (and after a cancel), which tells a cancel apart
    // from choosing the name in the file.
    const std::optional<Choice>& chosen() const { return result_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<Choice> result_;
};

}  // namespace qv
