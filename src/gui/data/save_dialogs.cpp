/*
 * Runs two small modal dialogs and turns what the user picked into plain values. The output dialog
 * stores its format at the moment a button is pressed, while the data dialog stores nothing and
 * reads its radio buttons and decimals box whenever an accessor is called. The two free functions
 * at the end therefore query the dialog after it has closed but while the local object still
 * exists. Cancelling comes back as an empty optional, which callers must test first.
 */
#include "gui/data/save_dialogs.h"

#include "core/data/save.h"
#include "core/settings/constants.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"

#include <QFrame>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vantric {

namespace {

QLabel* title_label(const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    // The length is passed along with the pointer, so the style text need not end in a null
    // character.
    label->setStyleSheet(QString::fromUtf8(title_label_style.data(), static_cast<qsizetype>(title_label_style.size())));
    return label;
}

QFrame* sunken_frame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(2);
    return frame;
}

}  // namespace

SaveOutputDialog::SaveOutputDialog(QWidget* parent) : HelpDialog(parent, "saving_output") {
    setWindowTitle(ui_text("Save Output"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_label(ui_text("Output Format"), this));
    QFrame* frame = sunken_frame(this);
    auto* frame_layout = new QVBoxLayout(frame);
    text_button = new QPushButton(ui_text("Plain Text"), frame);
    html_button = new QPushButton(ui_text("HTML"), frame);
    markdown_button = new QPushButton(ui_text("Markdown"), frame);
    frame_layout->addWidget(text_button);
    frame_layout->addWidget(html_button);
    frame_layout->addWidget(markdown_button);
    layout->addWidget(frame);
    layout->addLayout(add_cancel_help_button_layout(this));
    connect(text_button, &QPushButton::clicked, this, [this] { choose(render::ReportFormat::plain_text); });
    connect(html_button, &QPushButton::clicked, this, [this] { choose(render::ReportFormat::html); });
    connect(markdown_button, &QPushButton::clicked, this, [this] { choose(render::ReportFormat::markdown); });
}

// The format is stored before accept(), because accepting ends the modal loop and the caller reads
// format() next.
void SaveOutputDialog::choose(render::ReportFormat format) {
    format_ = format;
    accept();
}

SaveDataDialog::SaveDataDialog(QWidget* parent) : HelpDialog(parent, "saving_data") {
    setWindowTitle(ui_text("Save Data"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_label(ui_text("Output Format"), this));
    QFrame* frame = sunken_frame(this);
    auto* frame_layout = new QVBoxLayout(frame);
    // Radio buttons exclude each other only among siblings of one parent, so giving each set its
    // own group box lets a separator and a number style be checked together.
    auto* group = new QGroupBox(QStringLiteral("Field Separator"), frame);
    auto* group_layout = new QVBoxLayout(group);
    tab_button = new QRadioButton(ui_text("Tabs"), group);
    comma_button = new QRadioButton(ui_text("Commas"), group);
    space_button = new QRadioButton(ui_text("Spaces"), group);
    tab_button->setChecked(true);
    group_layout->addWidget(tab_button);
    group_layout->addWidget(comma_button);
    group_layout->addWidget(space_button);
    frame_layout->addWidget(group);
    auto* numbers = new QGroupBox(ui_text("Numbers"), frame);
    auto* numbers_layout = new QVBoxLayout(numbers);
    full_precision_button = new QRadioButton(ui_text("save_full_precision"), numbers);
    rounded_button = new QRadioButton(ui_text("save_rounded"), numbers);
    full_precision_button->setChecked(true);
    numbers_layout->addWidget(full_precision_button);
    numbers_layout->addWidget(rounded_button);
    numbers_layout->addWidget(new QLabel(ui_text("Number of decimal places"), numbers));
    decimals_box = new QLineEdit(QString::number(DEFAULT_SAVE_DECIMALS), numbers);
    // The validator blocks letters and the like, but unfinished text such as an empty box can
    // still stand there, which is why update_controls() tests the text again.
    decimals_box->setValidator(new QIntValidator(0, MAX_SAVE_DECIMALS, decimals_box));
    numbers_layout->addWidget(decimals_box);
    frame_layout->addWidget(numbers);
    layout->addWidget(frame);
    const OkCancelHelpButtons buttons = add_ok_cancel_help_button_layout(this);
    ok_button = buttons.ok_button;
    layout->addLayout(buttons.layout);
    connect(decimals_box, &QLineEdit::textChanged, this, [this] { update_controls(); });
    // The two number buttons are exclusive, so watching this one reports a switch in either
    // direction.
    connect(rounded_button, &QRadioButton::toggled, this, [this] { update_controls(); });
    // The signals fire only on later changes, so the initial state is set by hand: full precision
    // is checked, the decimals box is disabled and OK is enabled.
    update_controls();
}

// The decimals box counts only when rounding; then an empty or unfinished number cannot be
// accepted, and OK waits until the box holds 0 to 10.
void SaveDataDialog::update_controls() {
    const bool rounded = rounded_button->isChecked();
    decimals_box->setEnabled(rounded);
    ok_button->setEnabled(!rounded || decimals_box->hasAcceptableInput());
}

QString SaveDataDialog::separator() const {
    if (space_button->isChecked()) return QStringLiteral(" ");
    if (comma_button->isChecked()) return QStringLiteral(",");
    return QStringLiteral("\t");
}

// The button decides before the text is looked at: with 6 left in the disabled box and full
// precision checked, the result is still nothing.
std::optional<int> SaveDataDialog::decimals() const {
    if (!rounded_button->isChecked()) return std::nullopt;
    return save_decimals_from_text(decimals_box->text().toStdString());
}

std::optional<render::ReportFormat> save_output(QWidget* sender) {
    SaveOutputDialog dialog(sender);
    if (exec_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.format();
}

DataFileFormat save_data(QWidget* sender) {
    SaveDataDialog dialog(sender);
    // Both members are empty here. An accepted dialog at full precision also has empty decimals,
    // so only the separator tells a cancel from an accept.
    if (exec_dialog(dialog) != QDialog::Accepted) return {};
    return {dialog.separator(), dialog.decimals()};
}

}  // namespace vantric
