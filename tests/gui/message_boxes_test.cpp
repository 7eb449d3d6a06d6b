/*
 * Checks what the yes/no helpers and pickers return when the user backs out, first with real modal
 * boxes closed by a synthetic Escape, then through a seam whose handlers are empty.
 */
#include "gui_test_app.h"

#include "gui/shell/message_boxes.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantric {
namespace {

// Presses Escape on the box as soon as it is up.
void escape_next_box() {
    // The timer has to run before the query opens its box, because the query blocks until the box
    // closes. It ticks every 10 ms inside that wait and skips ticks until a modal widget exists.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        timer->deleteLater();
    });
    timer->start(10);
}

TEST(MessageBoxes, escape_cancels_the_three_button_box_and_says_no_to_the_two_button_box) {
    test::gui_test_app();
    escape_next_box();
    EXPECT_EQ(query_yes_no_cancel(nullptr, "Data has not been saved", "<b>x</b>"), VANTRIC_CANCEL);
    escape_next_box();
    EXPECT_EQ(query_yes_no(nullptr, "Question", "text"), VANTRIC_NO);
}

TEST(MessageBoxes, a_seam_without_handlers_answers_as_a_cancelling_user) {
    test::gui_test_app();
    ScopedDialogSeam seam(DialogSeam{});
    EXPECT_EQ(query_yes_no_cancel(nullptr, "t", "m"), VANTRIC_CANCEL);
    EXPECT_EQ(query_yes_no(nullptr, "t", "m"), VANTRIC_NO);
    EXPECT_TRUE(get_open_file_name(nullptr, "Load Data").isEmpty());
    EXPECT_FALSE(get_int(nullptr, "t", "l", 2, 0, 15));
    EXPECT_FALSE(get_color(nullptr, Qt::red).isValid());
}

}  // namespace
}  // namespace vantric
