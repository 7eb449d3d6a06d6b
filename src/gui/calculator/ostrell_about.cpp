/*
 * Builds a fixed-size box with the program's name, the version and the credit in one column and OK
 * below. The constructor does all the work and keeps no pointers, since Qt's parent links own the
 * widgets.
 */
#include "gui/calculator/ostrell_about.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/constants.h"
#include "gui/shell/buttons.h"
#include "gui/shell/icons.h"
#include "gui/shell/text_lookup.h"

namespace vantric {

OstrellAbout::OstrellAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Statistical Calculator"));
    setWindowIcon(get_icon("calculator_icon"));
    setFixedSize(300, 150);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Vantric"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20px"));
    layout->addWidget(title);
    auto* subtitle = new QLabel(ui_text("Statistical Calculator"));
    subtitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px"));
    layout->addWidget(subtitle);
    layout->addWidget(new QLabel(QString::fromStdString(version_number())));
    // This stretch and the one after the credit share the spare height equally, so the credit sits
    // midway between version and buttons.
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral(VANTRIC_AUTHOR_CREDIT)));
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    // Takes the row's spare width, which pushes OK to the right.
    buttons->addStretch();
    buttons->addWidget(add_ok_button(this));
    layout->addLayout(buttons);
}

}  // namespace vantric
