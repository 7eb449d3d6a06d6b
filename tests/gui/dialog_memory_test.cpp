#include "gui_test_app.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/data/table.h"
#include "core/settings/dialog_memory.h"
#include "core/stats/tau2_records.h"
#include "gui/analysis/extra_dialogs.h"
#include "gui/analysis/meta_analysis.h"
#include "gui/analysis/structure_dialogs.h"
#include "gui/data/import_text_dialog.h"
#include "gui/effects/effect_sizes_dialog.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantric {
namespace {

// label, E, V, taxon, dose: five studies in two taxa.
std::unique_ptr<VantricData> studies(const std::string& taxon_label = "taxon") {
    auto data = std::make_unique<VantricData>();
    for (const std::string& label :
         {std::string("label"), std::string("E"), std::string("V"), taxon_label, std::string("dose")})
        data->add_col(label);
    const double e[] = {0.1, 0.5, 0.9, 0.3, 0.7};
    const char* taxa[] = {"a", "a", "b", "b", "b"};
    for (int i = 0; i < 5; ++i) {
        data->add_row();
        data->add_value(i, 0, std::string("s") + std::to_string(i));
        data->add_value(i, 1, e[i]);
        data->add_value(i, 2, 0.04 + 0.01 * i);
        data->add_value(i, 3, std::string(taxa[i]));
        data->add_value(i, 4, static_cast<double>(i));
    }
    return data;
}

// Answers the modal dialogs in turn; a dialog beyond the list is cancelled.
struct Answers {
    std::deque<std::function<int(QDialog&)>> steps;
    DialogSeam seam() {
        DialogSeam s;
        s.dialog = [this](QDialog& d) {
            if (steps.empty()) return int(QDialog::Rejected);
            auto step = std::move(steps.front());
            steps.pop_front();
            return step(d);
        };
        s.message = [](MessageKind, const QString&, const QString&) { return VANTRIC_NO; };
        return s;
    }
};

int accept(QDialog& d) {
    d.accept();
    return d.result();
}

std::function<int(QDialog&)> choose(Structure structure) {
    return [structure](QDialog& d) {
        const auto& rows = analysis_descriptors();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].structure == structure) dynamic_cast<MetaAnalysisStructureDialog&>(d).buttons[i]->click();
        return d.result();
    };
}

int method_index(std::string_view code) {
    for (std::size_t i = 0; i < TAU2_METHODS.size(); ++i)
        if (tau2_method_code(TAU2_METHODS[i]) == code) return static_cast<int>(i);
    return -1;
}

QStringList items(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
    return out;
}

// The grouped run a user makes: E and V (not the first columns), groups by taxon, random effects
// by REML with Knapp-Hartung and a prediction interval, a bootstrap of 200.
void make_grouped_choices(Answers& answers) {
    answers.steps = {choose(GROUPED_MA),
                     [](QDialog& d) {
                         auto& s = dynamic_cast<AnalysisStructureDialog&>(d);
                         s.effect_choice.effect_size_box->setCurrentText("E");
                         s.effect_choice.variance_box->setCurrentText("V");
                         s.column_box("groups")->setCurrentText("taxon");
                         s.random_effects_box->setChecked(true);
                         test::part<QComboBox>(s, "tau2_method_box").setCurrentIndex(method_index("reml"));
                         test::part<QCheckBox>(s, "knapp_hartung_box").setChecked(true);
                         test::part<QCheckBox>(s, "prediction_interval_box").setChecked(true);
                         return accept(d);
                     },
                     [](QDialog& d) {
                         auto& extra = dynamic_cast<AnalysisExtraDialog&>(d);
                         CheckedNumber* bootstrap = extra.number(AnalysisOption::bootstrap);
                         bootstrap->check->setChecked(true);
                         bootstrap->box->setText("200");
                         return accept(d);
                     }};
}

// What the grouped dialogs show when opened after make_grouped_choices; `seen` counts the checks.
void expect_grouped_choices(Answers& answers, int& seen) {
    answers.steps = {choose(GROUPED_MA),
                     [&seen](QDialog& d) {
                         auto& s = dynamic_cast<AnalysisStructureDialog&>(d);
                         EXPECT_EQ(s.effect_choice.effect_size_box->currentText(), "E");
                         EXPECT_EQ(s.effect_choice.variance_box->currentText(), "V");
                         EXPECT_EQ(s.column_box("groups")->currentText(), "taxon");
                         EXPECT_TRUE(s.random_effects_box->isChecked());
                         const auto& methods = test::part<QComboBox>(s, "tau2_method_box");
                         EXPECT_EQ(methods.currentIndex(), method_index("reml"));
                         EXPECT_TRUE(methods.isEnabled());
                         EXPECT_TRUE(test::part<QCheckBox>(s, "knapp_hartung_box").isChecked());
                         EXPECT_TRUE(test::part<QCheckBox>(s, "prediction_interval_box").isChecked());
                         ++seen;
                         return accept(d);
                     },
                     [&seen](QDialog& d) {
                         auto& extra = dynamic_cast<AnalysisExtraDialog&>(d);
                         const CheckedNumber* bootstrap = extra.number(AnalysisOption::bootstrap);
                         EXPECT_EQ(bootstrap->box->text(), "200");
                         // the count comes back, the costly run itself is asked for anew
                         EXPECT_FALSE(bootstrap->check->isChecked());
                         ++seen;
                         return int(QDialog::Rejected);
                     }};
}

TEST(DialogMemory, analysis_dialogs_opened_again_show_the_last_run_choices) {
    test::gui_test_app();
    auto data = studies();
    DialogMemory memory;
    Answers answers;
    ScopedDialogSeam seam(answers.seam());

    // A run cancelled in its extra dialog leaves nothing behind.
    answers.steps = {choose(GROUPED_MA), [](QDialog& d) {
                         dynamic_cast<AnalysisStructureDialog&>(d).random_effects_box->setChecked(true);
                         return accept(d);
                     }};
    EXPECT_FALSE(meta_analysis(nullptr, *data, {}, 4, 0.05, nullptr, IntervalDistribution::normal, &memory));
    EXPECT_TRUE(memory.entries.empty());

    make_grouped_choices(answers);
    ASSERT_TRUE(meta_analysis(nullptr, *data, {}, 4, 0.05, nullptr, IntervalDistribution::normal, &memory));
    int seen = 0;
    expect_grouped_choices(answers, seen);
    EXPECT_FALSE(meta_analysis(nullptr, *data, {}, 4, 0.05, nullptr, IntervalDistribution::normal, &memory));
    EXPECT_EQ(seen, 2);

    // Each structure remembers its own: the basic analysis still opens as it always did.
    AnalysisStructureDialog basic(analysis_descriptor(SIMPLE_MA), *data, nullptr, nullptr);
    basic.restore(memory);
    EXPECT_EQ(basic.effect_choice.effect_size_box->currentIndex(), 0);
    EXPECT_FALSE(basic.random_effects_box->isChecked());

    // A column the window remembers from this session is more recent than the row's memory.
    AnalysisStructureDialog grouped(analysis_descriptor(GROUPED_MA), *data, data->col(4), data->col(2));
    grouped.restore(memory);
    EXPECT_EQ(grouped.effect_choice.effect_size_box->currentText(), "dose");
    EXPECT_EQ(grouped.column_box("groups")->currentText(), "taxon");
}

TEST(DialogMemory, lists_come_back_in_their_order_and_vanished_labels_fall_back) {
    test::gui_test_app();
    auto data = studies();
    DialogMemory memory;
    {
        AnalysisStructureDialog glm(analysis_descriptor(COMPLEX_MA), *data, data->col(1), data->col(2));
        auto& unused = *glm.unused_list();
        unused.clearSelection();
        unused.item(4)->setSelected(true);  // dose, then taxon
        unused.item(3)->setSelected(true);
        move_selected_items(&unused, glm.column_list("categorical"));
        glm.remember(memory);
    }
    AnalysisStructureDialog again(analysis_descriptor(COMPLEX_MA), *data, nullptr, nullptr);
    again.restore(memory);
    EXPECT_EQ(items(*again.column_list("categorical")), (QStringList{"dose", "taxon"}));
    EXPECT_EQ(items(*again.unused_list()), (QStringList{"label", "E", "V"}));
    // the moved items still carry their columns
    EXPECT_EQ(list_columns(*again.column_list("categorical")), (std::vector<VantricCol*>{data->col(4), data->col(3)}));

    // In a table whose taxon column is now called "clade", that label stays unused and the others
    // come back; the grouped dialog's drop-down starts on the first column, as without a memory.
    auto renamed = studies("clade");
    memory.set_text("analysis grouped", "groups", "taxon");
    memory.set_text("analysis grouped", "effect", "gone");
    AnalysisStructureDialog glm(analysis_descriptor(COMPLEX_MA), *renamed, nullptr, nullptr);
    glm.restore(memory);
    EXPECT_EQ(items(*glm.column_list("categorical")), (QStringList{"dose"}));
    EXPECT_EQ(glm.effect_choice.effect_size_box->currentText(), "E");
    AnalysisStructureDialog grouped(analysis_descriptor(GROUPED_MA), *renamed, nullptr, nullptr);
    grouped.restore(memory);
    EXPECT_EQ(grouped.column_box("groups")->currentIndex(), 0);
    EXPECT_EQ(grouped.effect_choice.effect_size_box->currentIndex(), 0);
}

// Columns A..F holding one study's raw data.
std::unique_ptr<VantricData> raw_table(const std::vector<std::string>& labels) {
    auto data = std::make_unique<VantricData>();
    data->add_row("s1");
    const long long values[] = {10, 12, 2, 2, 10, 10, 1};
    for (std::size_t c = 0; c < labels.size(); ++c) {
        data->add_col(labels[c]);
        data->add_value(0, static_cast<int>(c), CellContent{values[c % 7]});
    }
    return data;
}

TEST(DialogMemory, effect_sizes_dialog_reopens_on_its_measure_and_columns_by_label) {
    test::gui_test_app();
    auto data = raw_table({"A", "B", "C", "D", "E", "F", "G"});
    DialogMemory memory;
    Answers answers;
    ScopedDialogSeam seam(answers.seam());
    answers.steps = {[](QDialog& d) {
        auto& dialog = dynamic_cast<EffectSizesDialog&>(d);
        dialog.effect_buttons[1]->setChecked(true);  // ln response ratio
        // every box on another column than it starts on: F E D C B A by row and side
        int next = 5;
        for (int row = 0; row < 3; ++row)
            for (int side = 0; side < 2; ++side) dialog.location_boxes[row][side]->setCurrentIndex(next--);
        dialog.polarity_check->setChecked(true);
        dialog.polarity_box->setCurrentIndex(6);
        return accept(d);
    }};
    ASSERT_TRUE(calculate_effect_sizes(nullptr, *data, 4, &memory));

    // The columns are found by label in a table that holds them elsewhere (two columns more in
    // front, "C" gone).
    auto later = raw_table({"ln RR", "var", "A", "B", "D", "E", "F", "G"});
    EffectSizesDialog dialog(*later, nullptr, &memory);
    EXPECT_TRUE(dialog.data_type_buttons[0]->isChecked());
    EXPECT_TRUE(dialog.effect_buttons[1]->isChecked());
    const QStringList expected{"F", "E", "D", "ln RR", "B", "A"};  // "C" falls back to the first column
    QStringList shown;
    for (int row = 0; row < 3; ++row)
        for (int side = 0; side < 2; ++side) shown << dialog.location_boxes[row][side]->currentText();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dialog.polarity_box->currentText(), "G");
    EXPECT_FALSE(dialog.polarity_check->isChecked());

    // Another kind of data: its own columns are remembered apart from these.
    dialog.data_type_buttons[2]->setChecked(true);  // correlations
    dialog.location_boxes[0][0]->setCurrentIndex(7);
    dialog.location_boxes[1][0]->setCurrentIndex(6);
    dialog.remember(memory);
    EffectSizesDialog third(*later, nullptr, &memory);
    EXPECT_TRUE(third.data_type_buttons[2]->isChecked());
    EXPECT_EQ(third.location_boxes[0][0]->currentText(), "G");
    third.data_type_buttons[0]->setChecked(true);
    EXPECT_EQ(third.location_boxes[0][0]->currentText(), "F");
}

class RememberAcrossStarts : public ::testing::Test {
protected:
    void SetUp() override { test::gui_test_app(); }
    QString write(const char* name, const QByteArray& bytes) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }
    std::filesystem::path config_path() const {
        return std::filesystem::path(dir.path().toStdString()) / "vantric.config";
    }
    QTemporaryDir dir;
};

TEST_F(RememberAcrossStarts, import_options_of_a_file_type_and_the_analysis_come_back_from_the_settings_file) {
    const QByteArray semicolons =
        "Study;E;V;taxon;dose\ns1;0.1;0.04;a;0\ns2;0.5;0.05;a;1\ns3;0.9;0.06;b;2\n"
        "s4;0.3;0.07;b;3\ns5;0.7;0.08;b;4\n";
    Answers answers;
    ScopedDialogSeam seam(answers.seam());
    {
        MainWindow window(test::offline_config(), config_path());
        answers.steps = {[](QDialog& d) {
            auto& import = dynamic_cast<ImportTextDialog&>(d);
            // a .csv opens with commas; these studies use semicolons and a label column
            EXPECT_TRUE(import.comma_box->isChecked());
            import.comma_box->setChecked(false);
            import.other_box->setChecked(true);
            import.other_text->setText(";");
            import.row_label_box->setChecked(true);
            EXPECT_TRUE(import.col_header_box->isChecked());  // labels over numbers, once split right
            return accept(d);
        }};
        window.load_data_file(write("first.csv", semicolons));
        ASSERT_NE(window.workspace().data(), nullptr);
        make_grouped_choices(answers);
        window.meta_analysis();
        EXPECT_TRUE(answers.steps.empty());
        window.workspace().output_saved = true;
        window.close();  // writes the settings file
    }
    ASSERT_TRUE(std::filesystem::exists(config_path()));

    // The next start reads a fresh settings record from the file.
    MainWindow window(import_config(config_path()), config_path());
    int seen = 0;
    answers.steps = {[&seen](QDialog& d) {
        auto& import = dynamic_cast<ImportTextDialog&>(d);
        EXPECT_FALSE(import.comma_box->isChecked());
        EXPECT_TRUE(import.other_box->isChecked());
        EXPECT_EQ(import.other_text->text(), ";");
        EXPECT_TRUE(import.row_label_box->isChecked());
        EXPECT_TRUE(import.col_header_box->isChecked());
        ++seen;
        return accept(d);
    }};
    window.load_data_file(write("second.csv", semicolons));
    ASSERT_NE(window.workspace().data(), nullptr);
    EXPECT_EQ(window.workspace().data()->column_labels(), (std::vector<std::string>{"E", "V", "taxon", "dose"}));
    // A table without a remembered effect column of its own: the dialogs restore from the file.
    expect_grouped_choices(answers, seen);
    window.meta_analysis();
    EXPECT_EQ(seen, 3);

    // Another type keeps its own opening: a .txt file with tabs, the header guessed.
    answers.steps = {[&seen](QDialog& d) {
        auto& import = dynamic_cast<ImportTextDialog&>(d);
        EXPECT_TRUE(import.tab_box->isChecked());
        EXPECT_FALSE(import.other_box->isChecked() || import.comma_box->isChecked());
        EXPECT_FALSE(import.row_label_box->isChecked());
        EXPECT_TRUE(import.col_header_box->isChecked());
        // Once the user has set the box, a change of delimiters no longer guesses it.
        import.col_header_box->setChecked(false);
        import.space_box->setChecked(true);
        import.space_box->setChecked(false);
        EXPECT_FALSE(import.col_header_box->isChecked());
        ++seen;
        return int(QDialog::Rejected);
    }};
    window.load_data_file(write("third.txt", "Study\tE\ns1\t0.1\n"));
    EXPECT_EQ(seen, 4);
}

}  // namespace
}  // namespace vantric
