// The Output pane saved through "Save Output" and the command line's --report hold the same
// report for the same analysis: the window and vantric-cli share one conversion.
#include "gui_test_app.h"

#include "core/analysis/dispatch.h"
#include "core/data/import.h"
#include "gui/data/save_dialogs.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"
#include "render/report_export.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <deque>

namespace vantric {
namespace {

// Both sides read this one file: SetUp imports it into the window and run_cli_report passes the
// same path to --data, so a difference between the reports cannot come from the input.
const QString STUDIES = QStringLiteral(VANTRIC_TEST_DATA_DIR "/cli_twelve_studies.txt");
// The bootstrap draws depend on the seed, so the window run and every command line run must use
// this one value for their numbers to agree.
constexpr std::uint64_t SEED = 7;

// A file that cannot be opened gives the same empty string as an empty file, so callers have to
// rule out emptiness before a comparison that empty text would pass.
QString read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The paragraphs and headings of an HTML report's body, each as its tag and its text.
QStringList body_blocks(const QString& html) {
    const qsizetype open = html.indexOf(QStringLiteral("<body"));
    const qsizetype close = html.lastIndexOf(QStringLiteral("</body>"));
    // The second test also covers a missing closing tag, where close is -1. Either way the caller
    // gets an empty list.
    if (open < 0 || close < open) return {};
    const QString body = html.mid(open, close - open);
    // The \b makes "<pre>" fail the p alternative and go on to pre, and \1 requires the closing
    // tag to have the same name as the opening one. Text may span lines because the dot also
    // matches newlines.
    static const QRegularExpression block(QStringLiteral("<(p|h[1-6]|pre|li|td)\\b[^>]*>(.*?)</\\1>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList blocks;
    // Matches do not overlap, so a paragraph inside a table cell is consumed with its cell:
    // "<td><p>3</p></td>" gives the single entry "td: 3".
    for (auto it = block.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Read inside its own tag, so a <pre> block keeps its spacing.
        const QString element = "<" + m.captured(1) + ">" + m.captured(2) + "</" + m.captured(1) + ">";
        blocks.append(m.captured(1) + ": " + QTextDocumentFragment::fromHtml(element).toPlainText());
    }
    return blocks;
}

// Each test gets its own window with the studies loaded and its own temporary directory.
// save_output and run_cli_report both write a file there and return its text, which makes the two
// routes directly comparable.
class ReportExport : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application object before any widget is built, so this comes ahead of the
        // window.
        test::gui_test_app();
        window = std::make_unique<MainWindow>(test::offline_config());
        ImportTextOptions options;
        // These two options must match --headers and --row-labels in run_cli_report, or the
        // columns would be read differently.
        options.col_headers = true;
        options.row_labels = true;
        auto imported = import_file(STUDIES.toStdString(), options);
        // A failed import leaves SetUp here, before the result is dereferenced.
        ASSERT_TRUE(imported);
        window->set_data(std::move(imported->data));
    }

    // "Save Output" with the format button the user would press and the file name they would give.
    QString save_output(QPushButton* SaveOutputDialog::*button, const QString& name) {
        const QString file = dir.filePath(name);
        DialogSeam seam;
        // The member pointer picks which format button is clicked. The cast to a reference throws
        // if some other dialog turns up, so an unexpected prompt cannot be answered by mistake.
        seam.dialog = [button](QDialog& d) {
            (dynamic_cast<SaveOutputDialog&>(d).*button)->click();
            return d.result();
        };
        seam.file = [file](FileDialogKind, const QString&) { return file; };
        // The seam has to be in place before save_output runs, since that call asks for both the
        // format and the file.
        ScopedDialogSeam scoped(seam);
        EXPECT_TRUE(window->save_output());
        return read_file(file);
    }

    // The basic analysis as the Analysis command runs it with the window's settings, its blocks
    // written to the Output pane the way the command writes them.
    void run_analysis_in_window() {
        const VantricData& data = *window->workspace().data();
        // Every setting here has a counterpart among the arguments in run_cli_report: columns 0
        // and 1 are e and v, with 199 bootstrap replicates and 0.05 for Rosenthal. Change both
        // places together.
        MetaAnalysisOptions options;
        options.structure = SIMPLE_MA;
        options.effect_data = data.col(0);
        options.effect_vars = data.col(1);
        options.random_effects = true;
        options.bootstrap_mean = 199;
        options.rosenthal_failsafe = 0.05;
        AnalysisRun run;
        run.alpha = window->workspace().settings.alpha;
        run.interval = norm_ci() ? IntervalDistribution::normal : IntervalDistribution::student_t;
        run.seed = SEED;
        const MetaAnalysisResult result = do_meta_analysis(data, options, run);
        window->write_multi_output_blocks(report(result, {window->workspace().settings.output_decimals}));
    }

    bool norm_ci() const { return window->workspace().settings.interval_distribution == IntervalDistribution::normal; }

    // Calls differ only in the file name, so its extension is what selects the report format.
    QString run_cli_report(const QString& name) {
        const QString file = dir.filePath(name);
        QProcess cli;
        // Arguments go to the process as a list without a shell, so paths with spaces stay whole.
        // Alpha is written with 17 significant digits, enough for any double to read back exactly:
        // 0.05 becomes 0.050000000000000003, which parses to the same value.
        cli.start(QStringLiteral(VANTRIC_CLI_PATH), {"analyze",
                                                     "--data",
                                                     STUDIES,
                                                     "--headers",
                                                     "--row-labels",
                                                     "--structure",
                                                     "basic",
                                                     "--effect",
                                                     "e",
                                                     "--variance",
                                                     "v",
                                                     "--random",
                                                     "--bootstrap",
                                                     "199",
                                                     "--rosenthal",
                                                     "0.05",
                                                     "--seed",
                                                     QString::number(SEED),
                                                     "--decimals",
                                                     QString::number(window->workspace().settings.output_decimals),
                                                     "--alpha",
                                                     QString::number(window->workspace().settings.alpha, 'g', 17),
                                                     "--ci",
                                                     norm_ci() ? "normal" : "t",
                                                     "--report",
                                                     file});
        EXPECT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return read_file(file);
    }

    QTemporaryDir dir;
    // Created in SetUp because the fixture's constructor runs before the application exists.
    // Declared after dir, it is destroyed first, while the directory is still there.
    std::unique_ptr<MainWindow> window;
};

TEST_F(ReportExport, saved_output_pane_holds_the_command_line_report_after_the_start_up_text) {
    // The start-up content must be saved before the analysis adds to the pane, as it is the prefix
    // that later checks strip off.
    const QString start_text = save_output(&SaveOutputDialog::text_button, "start.txt");
    const QStringList start_blocks = body_blocks(save_output(&SaveOutputDialog::html_button, "start.html"));
    ASSERT_FALSE(start_text.isEmpty());
    ASSERT_FALSE(start_blocks.isEmpty());

    run_analysis_in_window();
    const QString window_text = save_output(&SaveOutputDialog::text_button, "window.txt");
    const QStringList window_blocks = body_blocks(save_output(&SaveOutputDialog::html_button, "window.html"));
    const QString window_markdown = save_output(&SaveOutputDialog::markdown_button, "window.md");
    const QString cli_text = run_cli_report("cli.txt");
    const QString cli_markdown = run_cli_report("cli.md");
    const QStringList cli_blocks = body_blocks(run_cli_report("cli.html"));

    // The run really reported something seed-dependent and fixed-width.
    ASSERT_TRUE(cli_text.contains(QStringLiteral("Rosenthal's Fail-safe Number")));
    ASSERT_TRUE(cli_text.contains(QStringLiteral("Bootstrap CI")));

    // Plain text: the start-up lines, a blank line, then exactly the command line's report.
    ASSERT_TRUE(window_text.startsWith(start_text + "\n\n"));
    // The 2 skips both newlines: with 10 characters of start-up text, the report begins at index
    // 12.
    EXPECT_EQ(window_text.mid(start_text.size() + 2).toStdString(), cli_text.toStdString());

    // Markdown: the tables are pipe tables in both, cell by cell.
    ASSERT_TRUE(cli_markdown.contains(QStringLiteral("| Source | Q | df |")));
    // Any text ends with an empty string, so the assertion above is what gives this check its
    // meaning. Only the ending is compared, not the start-up part.
    EXPECT_TRUE(window_markdown.endsWith(cli_markdown));

    // HTML: the same blocks with the same text follow the start-up blocks.
    ASSERT_GT(cli_blocks.size(), 10);
    // This must stop the test on a mismatch, because the loop below indexes window_blocks by the
    // length of cli_blocks.
    ASSERT_EQ(window_blocks.size(), start_blocks.size() + cli_blocks.size());
    EXPECT_EQ(window_blocks.mid(0, start_blocks.size()), start_blocks);
    for (qsizetype i = 0; i < cli_blocks.size(); ++i)
        EXPECT_EQ(window_blocks[start_blocks.size() + i].toStdString(), cli_blocks[i].toStdString()) << "block " << i;
}

}  // namespace
}  // namespace vantric

namespace vantric {
namespace {

TEST(ReportFileName, adds_the_formats_extension_only_to_a_name_without_one) {
    struct Case {
        const char* typed;
        render::ReportFormat format;
        const char* written;
    };
    // The last two rows pin down what counts as an extension: a dot in a directory name does not,
    // nor does the leading dot of a hidden file.
    const Case cases[] = {
        {"/tmp/report", render::ReportFormat::plain_text, "/tmp/report.txt"},
        {"/tmp/report", render::ReportFormat::html, "/tmp/report.html"},
        {"/tmp/report", render::ReportFormat::markdown, "/tmp/report.md"},
        {"/tmp/report.md", render::ReportFormat::html, "/tmp/report.md"},  // the user's own choice stays
        {"/tmp/run.v2/report", render::ReportFormat::markdown, "/tmp/run.v2/report.md"},
        {"/tmp/.report", render::ReportFormat::plain_text, "/tmp/.report.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(render::report_file_name(c.typed, c.format), c.written) << c.typed;
}

TEST(PlainTextReport, a_blank_line_separates_the_blocks_and_lines_stay_together) {
    test::gui_test_app();
    // Blocks of one, two and one lines show both separators: a single newline within a block, an
    // empty line between blocks, and nothing after the last. The heading tags disappear and entity
    // 8594 becomes the arrow, 2192 in hexadecimal.
    const std::vector<OutputBlock> blocks = {{"<h2>Analysis</h2>"}, {"Structure: None", "&#8594; Citation"}, {"k = 3"}};
    EXPECT_EQ(render::export_report(blocks, render::ReportFormat::plain_text),
              "Analysis\n\nStructure: None\n\u2192 Citation\n\nk = 3");
}

}  // namespace
}  // namespace vantric
