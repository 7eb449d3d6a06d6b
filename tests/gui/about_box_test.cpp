/*
 * Builds the about dialog with a citation made up by the test and checks its title, size, texts
 * and links, then closes it through its button without entering a modal loop.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "gui/shell/about_box.h"
#include "gui/shell/update_check.h"
#include "gui_test_app.h"

namespace vantric {
namespace {

TEST(AboutBox, shows_version_linked_website_and_the_given_citation) {
    test::gui_test_app();
    const QString citation = QStringLiteral(
        "<p>Vantric <em>software</em>, "
        "<a href=\"https://vantric.example/\">link</a></p>");
    VantricAbout box(citation);
    EXPECT_EQ(box.windowTitle(), "About Vantric");
    EXPECT_EQ(box.size(), QSize(684, 424));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());  // fixed size
    EXPECT_EQ(box.version_label()->text(), "Version 3.0.17");

    // The link's text is the address itself; both labels open links in the browser.
    const QString address = website_url().toString();
    EXPECT_EQ(box.website_label()->text(), "<a href=\"" + address + "\">" + address + "</a>");
    EXPECT_TRUE(box.website_label()->openExternalLinks());
    EXPECT_EQ(box.citation_label()->text(), citation);
    EXPECT_EQ(box.citation_label()->textFormat(), Qt::RichText);
    EXPECT_TRUE(box.citation_label()->wordWrap());
    EXPECT_TRUE(box.citation_label()->openExternalLinks());

    box.show();
    // The box must own at least one push button, as the pointer found is used unchecked. click()
    // runs the connected slots before it returns, so the visibility and result can be read
    // straight afterwards.
    box.findChild<QPushButton*>()->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vantric
