/*
 * Supplies the standard dialog buttons and arranges them in rows or columns. Each button is a
 * child of the dialog passed in and is already connected to it, so callers only place it in a
 * layout. The combined helpers build on the single-button ones.
 */
#include "gui/shell/buttons.h"

#include "gui/shell/icons.h"
#include "gui/shell/text_lookup.h"

#include <QBoxLayout>
#include <QPushButton>

#include <utility>

namespace vantric {

namespace {

// The layout has no parent yet; the caller must add it to a dialog's layout or install it on a
// widget.
QBoxLayout* new_box(bool vertical) {
    if (vertical) return new QVBoxLayout;
    return new QHBoxLayout;
}

}  // namespace

HelpDialog::HelpDialog(QWidget* parent, QString help_topic) : QDialog(parent), help_topic_(std::move(help_topic)) {
    setWindowIcon(get_icon("vantric_icon"));
}

void HelpDialog::show_help() {
    // With an empty topic the Help button does nothing.
    if (!help_topic_.isEmpty()) open_help(help_topic_);
}

QPushButton* add_ok_button(QDialog* sender) {
    auto* button = new QPushButton(get_icon("ok_icon"), ui_text("Ok"), sender);
    QObject::connect(button, &QPushButton::clicked, sender, &QDialog::accept);
    return button;
}

QPushButton* add_cancel_button(QDialog* sender) {
    auto* button = new QPushButton(get_icon("cancel_icon"), ui_text("Cancel"), sender);
    QObject::connect(button, &QPushButton::clicked, sender, &QDialog::reject);
    return button;
}

QPushButton* add_help_button(HelpDialog* sender) {
    auto* button = new QPushButton(get_icon("help_icon"), ui_text("Help"), sender);
    // Help must not be the default button, or Enter in a text box would open the browser.
    button->setAutoDefault(false);
    // show_help is virtual, so a subclass's override runs from this same connection.
    QObject::connect(button, &QPushButton::clicked, sender, &HelpDialog::show_help);
    return button;
}

OkCancelHelpButtons add_ok_cancel_help_button_layout(HelpDialog* sender, bool vertical) {
    OkCancelHelpButtons result;
    result.layout = new_box(vertical);
    result.ok_button = add_ok_button(sender);
    // Makes Enter in a text box press OK, which the caller can still rewire through the returned
    // pointer.
    result.ok_button->setDefault(true);
    result.layout->addWidget(result.ok_button);
    result.layout->addWidget(add_cancel_button(sender));
    result.layout->addWidget(add_help_button(sender));
    return result;
}

QBoxLayout* add_cancel_help_button_layout(HelpDialog* sender, bool vertical) {
    QBoxLayout* layout = new_box(vertical);
    layout->addWidget(add_cancel_button(sender));
    layout->addWidget(add_help_button(sender));
    return layout;
}

}  // namespace vantric
