// Save Figure: the file name and type, the size and resolution reaching the file, and failures.

#include "gui_test_app.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "core/charts/forest_plot.h"
#include "gui/charts/figure_commands.h"
#include "gui/charts/figure_size_box.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/number_box.h"

namespace vantric {
namespace {

using render::FigureFormat;

ChartData forest() {
    mean_data_tuple a;
    a.name = "A";
    a.order = 1;
    a.mean = 0.2;
    a.lower_ci = -0.1;
    a.upper_ci = 0.5;
    return chart_forest_plot("forest plot", "Hedges' d", {a});
}

TEST(FigureFileChoice, a_typed_figure_extension_wins_and_any_other_name_gets_the_chosen_types) {
    struct Case {
        FigureFormat filter;
        const char* typed;
        const char* name;
        FigureFormat format;
    } cases[] = {
        {FigureFormat::pdf, "/d/fig", "/d/fig.pdf", FigureFormat::pdf},  // the fault: this wrote a PNG
        {FigureFormat::eps, "/d/fig", "/d/fig.eps", FigureFormat::eps},
        {FigureFormat::pgf, "/d/fig.", "/d/fig.pgf", FigureFormat::pgf},
        {FigureFormat::pdf, "/d/fig.pdf", "/d/fig.pdf", FigureFormat::pdf},
        {FigureFormat::pdf, "/d/FIG.PDF", "/d/FIG.PDF", FigureFormat::pdf},
        {FigureFormat::pdf, "/d/fig.svg", "/d/fig.svg", FigureFormat::svg},  // typed and chosen disagree
        {FigureFormat::png, "/d/fig.ps", "/d/fig.ps", FigureFormat::ps},
        {FigureFormat::svg, "/d/results.v2", "/d/results.v2.svg", FigureFormat::svg},
        {FigureFormat::pdf, "/d/my.figures/fig", "/d/my.figures/fig.pdf", FigureFormat::pdf},
    };
    for (const Case& c : cases) {
        const FigureFileChoice choice = figure_file_choice(c.typed, figure_filter_of(c.filter));
        EXPECT_EQ(choice.name, c.name) << c.typed;
        EXPECT_EQ(choice.format, c.format) << c.typed;
    }
    // A type the dialog did not offer (or none at all) counts as PNG.
    EXPECT_EQ(figure_file_choice("/d/fig", QString()).name, "/d/fig.png");
}

// The user of Save Figure: a name and a file type, then the size dialog answered as set here.
struct SaveUser {
    QString name;
    FigureFormat type = FigureFormat::png;
    std::function<void(SaveFigureDialog&)> size;  // edits the size dialog; then OK
    QStringList messages;
    int dialogs = 0;
    QString offered_type;

    DialogSeam seam() {
        DialogSeam s;
        s.save_file = [this](const QString&, const QString& filter, QString& selected) {
            offered_type = selected;
            EXPECT_TRUE(filter.contains(selected));
            selected = figure_filter_of(type);
            return name;
        };
        s.dialog = [this](QDialog& d) {
            ++dialogs;
            auto& dialog = dynamic_cast<SaveFigureDialog&>(d);
            if (size) size(dialog);
            dialog.accept();
            return dialog.result();
        };
        s.message = [this](MessageKind, const QString& title, const QString& text) {
            messages << title << text;
            return VANTRIC_NO;
        };
        return s;
    }
};

class SaveFigure : public ::testing::Test {
protected:
    void SetUp() override { test::gui_test_app(); }

    QString save(SaveUser& user) {
        ScopedDialogSeam installed(user.seam());
        return save_figure_dialog(nullptr, chart);
    }

    QTemporaryDir dir;
    ChartData chart = forest();
};

TEST_F(SaveFigure, png_gets_the_chosen_size_and_resolution_and_starts_at_the_charts) {
    chart.figure_size = {7.5, 5.0};
    SaveUser user;
    user.name = dir.filePath("fig");
    user.size = [](SaveFigureDialog& dialog) {
        // Under the name to be written, with the extension of the chosen type.
        EXPECT_EQ(dialog.findChild<QLabel*>("figure_file_name")->text(), "fig.png");
        FigureSizeBox& box = *dialog.size_box;
        // Starts at the chart's size and 300 dpi.
        EXPECT_EQ(box.width_box->text(), "7.5");
        EXPECT_EQ(box.height_box->text(), "5");
        EXPECT_EQ(box.dpi_box->text(), "300");
        EXPECT_EQ(box.pixels_label->text(), "2,250 × 1,500 pixels");
        box.width_box->setText("4");
        box.height_box->setText("2.5");
        box.dpi_box->setText("150");
        EXPECT_EQ(box.pixels_label->text(), "600 × 375 pixels");
    };
    EXPECT_EQ(save(user), dir.filePath("fig.png"));
    EXPECT_EQ(user.offered_type, figure_filter_of(FigureFormat::png));
    const QImage image(dir.filePath("fig.png"));
    // hand-derived: 4 in x 150 dpi = 600, 2.5 in x 150 dpi = 375; 150 dpi = 5905.5 dots a metre
    EXPECT_EQ(image.size(), QSize(600, 375));
    EXPECT_EQ(image.dotsPerMeterX(), 5906);
    EXPECT_TRUE(user.messages.isEmpty());
    EXPECT_EQ(chart.figure_size.width, 7.5);  // saving changes nothing in the chart
}

TEST_F(SaveFigure, pdf_in_centimetres_has_that_page_and_no_resolution) {
    SaveUser user;
    user.name = dir.filePath("fig");
    user.type = FigureFormat::pdf;
    user.size = [](SaveFigureDialog& dialog) {
        FigureSizeBox& box = *dialog.size_box;
        EXPECT_EQ(box.dpi_box, nullptr);
        box.unit_box->setCurrentIndex(1);  // cm: the 8 x 6 in shown as 20.32 x 15.24
        EXPECT_EQ(box.width_box->text(), "20.32");
        EXPECT_EQ(box.height_box->text(), "15.24");
        box.width_box->setText("10");
        box.height_box->setText("25");
    };
    const QString written = save(user);
    ASSERT_EQ(written, dir.filePath("fig.pdf"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString pdf = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(pdf);
    ASSERT_TRUE(box.hasMatch());
    // hand-derived: 10 cm = 10 / 2.54 * 72 = 283.46 pt, 25 cm = 708.66 pt
    EXPECT_NEAR(box.captured(1).toDouble(), 283.46, 0.5);
    EXPECT_NEAR(box.captured(2).toDouble(), 708.66, 0.5);
}

TEST_F(SaveFigure, entries_out_of_range_are_marked_and_keep_the_dialog_open) {
    struct Case {
        const char* width;
        const char* dpi;
        bool accepted;
        const char* marked;  // the box marked, if any
    } cases[] = {
        {"0.5", "300", false, "figure_width"},    // below 1 inch
        {"", "300", false, "figure_width"},       // empty
        {"8.123", "300", false, "figure_width"},  // more than 2 decimals
        {"8", "20", false, "figure_dpi"},         // below 36 dpi
        {"200", "1200", false, "figure_dpi"},     // 240,000 x 7,200 pixels: past the PNG limit
        {"200", "36", true, nullptr},
    };
    for (const Case& c : cases) {
        SaveUser user;
        user.name = dir.filePath("sized.png");
        QFile::remove(user.name);
        DialogSeam seam = user.seam();
        seam.dialog = [&](QDialog& d) {
            auto& dialog = dynamic_cast<SaveFigureDialog&>(d);
            dialog.size_box->width_box->setText(c.width);
            dialog.size_box->dpi_box->setText(c.dpi);
            dialog.accept();
            EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.width << " " << c.dpi;
            for (NumberBox* box : dialog.findChildren<NumberBox*>())
                EXPECT_EQ(box->marked(), c.marked && box->objectName() == c.marked) << c.width << " " << c.dpi;
            // The limit of pixels is said beside the count, not only in the marked box's tooltip.
            EXPECT_EQ(dialog.size_box->pixels_label->text().contains("at most 250 million pixels"),
                      QString(c.dpi) == "1200");
            return c.accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        ScopedDialogSeam answered(seam);
        EXPECT_EQ(save_figure_dialog(nullptr, chart).isEmpty(), !c.accepted);
        EXPECT_EQ(QFileInfo::exists(user.name), c.accepted);
    }
}

TEST_F(SaveFigure, an_added_extension_that_names_a_file_asks_before_replacing_it) {
    const QString existing = dir.filePath("old.svg");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    SaveUser user;
    user.name = dir.filePath("old");
    user.type = FigureFormat::svg;
    EXPECT_TRUE(save(user).isEmpty());  // answered No
    EXPECT_EQ(user.messages, (QStringList{"Save Figure", existing + " already exists. Do you want to replace it?"}));
    EXPECT_EQ(user.dialogs, 0);
    EXPECT_EQ(QFileInfo(existing).size(), 4);
    // A name typed with its extension was asked about by the file dialog itself.
    user.messages.clear();
    user.name = existing;
    EXPECT_EQ(save(user), existing);
    EXPECT_TRUE(user.messages.isEmpty());
    EXPECT_GT(QFileInfo(existing).size(), 4);
}

TEST_F(SaveFigure, failures_say_why_and_cancel_writes_nothing) {
    SaveUser user;
    user.name = dir.filePath("missing/figure.pdf");
    EXPECT_TRUE(save(user).isEmpty());
    // The system's reason for the missing folder follows in its own paragraph, in the desktop's language.
    const QString reason = QString::fromStdString(std::generic_category().message(ENOENT));
    EXPECT_EQ(user.messages,
              (QStringList{"Error writing to file", "Unable to write to " + user.name + "\n\n" + reason}));

    user.messages.clear();
    user.name.clear();  // the file dialog cancelled
    EXPECT_TRUE(save(user).isEmpty());
    EXPECT_EQ(user.dialogs, 1);  // only the first run reached the size dialog

    // Cancelling the size dialog writes nothing.
    DialogSeam seam = user.seam();
    seam.save_file = [&](const QString&, const QString&, QString&) { return dir.filePath("cancelled.png"); };
    seam.dialog = [](QDialog&) { return int(QDialog::Rejected); };
    ScopedDialogSeam installed(seam);
    EXPECT_TRUE(save_figure_dialog(nullptr, chart).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("cancelled.png")));
    EXPECT_TRUE(user.messages.isEmpty());
    EXPECT_TRUE(figure_file_filter().contains("*.eps"));
}

}  // namespace
}  // namespace vantric
