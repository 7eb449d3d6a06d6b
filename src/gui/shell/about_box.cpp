/*
 * Builds the About box entirely in its constructor, as two stacked frames. The upper one lays the
 * version text over a scaled picture, and the lower one holds the website link, the citation and
 * the OK button. The three label pointers are kept so that the accessors can reach them later.
 */
#include "gui/shell/about_box.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/constants.h"
#include "gui/shell/buttons.h"
#include "gui/shell/icons.h"
#include "gui/shell/resources.h"
#include "gui/shell/text_lookup.h"
#include "gui/shell/update_check.h"

namespace vantric {

VantricAbout::VantricAbout(const QString& citation, QWidget* parent) : QDialog(parent) {
    setWindowTitle(ui_text("About Vantric"));
    setWindowIcon(get_icon("vantric_icon"));
    setFixedSize(684, 424);

    // Top: the picture fills a 4 x 4 grid; the version sits in its bottom-right cell, over it.
    auto* top_frame = new QFrame;
    top_frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    top_frame->setLineWidth(1);
    auto* top_grid = new QGridLayout(top_frame);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap(resource_path("resources/images/" + icon_file("vantric_splash"))));
    picture->setScaledContents(true);
    // Ignoring the pixmap's own size lets the grid decide the label's size, and the scaled
    // contents then fill it; otherwise a large picture would press on the fixed-size window.
    picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    top_grid->addWidget(picture, 0, 0, 4, 4);
    version_label_ = new QLabel(QString::fromStdString(version_str()));
    version_label_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    // Added after the picture, so it is stacked above it in the shared cell.
    top_grid->addWidget(version_label_, 3, 3);

    // Bottom: four equal columns; link above the citation, OK at the left.
    auto* bottom_frame = new QFrame;
    auto* bottom_grid = new QGridLayout(bottom_frame);
    for (int column = 0; column < 4; ++column) bottom_grid->setColumnStretch(column, 1);
    const QString address = website_url().toString();
    // One arg() call fills both %1 places, the link target and the visible text.
    website_label_ = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    website_label_->setTextFormat(Qt::RichText);
    website_label_->setOpenExternalLinks(true);
    bottom_grid->addWidget(website_label_, 0, 2);
    bottom_grid->addWidget(add_ok_button(this), 1, 0);
    citation_label_ = new QLabel(citation);
    citation_label_->setTextFormat(Qt::RichText);
    citation_label_->setWordWrap(true);
    citation_label_->setOpenExternalLinks(true);
    bottom_grid->addWidget(citation_label_, 1, 2, 1, 2);

    auto* layout = new QVBoxLayout(this);
    // Only the picture frame has a stretch factor, so it takes the spare height.
    layout->addWidget(top_frame, 1);
    layout->addWidget(bottom_frame);
}

}  // namespace vantric
