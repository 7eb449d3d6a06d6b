#include "gui_test_app.h"

#include "core/data/table.h"
#include "gui/analysis/extra_dialogs.h"
#include "gui/analysis/meta_analysis.h"
#include "gui/analysis/structure_dialogs.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vantric {
namespace {

std::unique_ptr<VantricData> table() {
    auto data = std::make_unique<VantricData>();
    data->add_col("label");
    data->add_col("E");
    data->add_col("V");
    const double e[] = {0.1, 0.5, 0.9};
    for (int i = 0; i < 3; ++i) {
        data->add_row();
        data->add_value(i, 1, e[i]);
        data->add_value(i, 2, 0.04);
    }
    return data;
}

TEST(AnalysisDialogs, structure_choice_enables_built_structures_and_phylogenetic_only_with_a_tree) {
    test::gui_test_app();
    MetaAnalysisOptions options;
    MetaAnalysisStructureDialog dialog(options, nullptr);
    const std::vector<bool> expected{true, true, true, false, false, false, false, false};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(dialog.buttons[i]->isEnabled(), expected[i]) << i;
    EXPECT_EQ(dialog.buttons[1]->text(), "Jackknife Meta-Analysis");
    EXPECT_EQ(dialog.buttons[4]->text(), "Nested Group Meta-Analysis");
    dialog.buttons[2]->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(options.structure, CUMULATIVE_MA);
}

TEST(AnalysisDialogs, extra_dialog_reads_ticked_boxes_only) {
    test::gui_test_app();
    MetaAnalysisSimpleStructureExtraDialog dialog;
    EXPECT_FALSE(dialog.dovrin->box->isEnabled());
    // ticking then clearing leaves the field absent whatever the box holds
    dialog.dovrin->check->setChecked(true);
    EXPECT_TRUE(dialog.dovrin->box->isEnabled());
    dialog.dovrin->box->setText("0.01");
    dialog.dovrin->check->setChecked(false);
    dialog.orwin->check->setChecked(true);
    dialog.orwin->box->setText("0");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    MetaAnalysisOptions o;
    dialog.set_options(o);
    EXPECT_FALSE(o.dovrin_failsafe);
    EXPECT_FALSE(o.rosenthal_failsafe);
    EXPECT_FALSE(o.bootstrap_mean);
    EXPECT_EQ(o.orwin_failsafe, 0.0);
    EXPECT_FALSE(o.create_graph);
}

TEST(AnalysisDialogs, incomplete_or_grouped_entries_keep_the_dialog_open) {
    test::gui_test_app();
    struct Case {
        const char* text;
        bool accepted;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"5", false, std::nullopt},      // below 99: an entry still being typed
        {"", false, std::nullopt},       // empty
        {"1,000", false, std::nullopt},  // digit grouping is not a plain number
        {"99", true, 99},
        {"999999", true, 999999},
    };
    for (const Case& c : cases) {
        MetaAnalysisJackknifeExtraDialog dialog;
        dialog.resampling.bootstrap->check->setChecked(true);
        dialog.resampling.bootstrap->box->setText(c.text);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.text;
        EXPECT_EQ(dialog.resampling.bootstrap->box->styleSheet().isEmpty(), c.accepted) << c.text;
        if (c.accepted) {
            MetaAnalysisOptions o;
            dialog.set_options(o);
            EXPECT_EQ(o.bootstrap_mean, c.value);
        }
    }
}

TEST(AnalysisDialogs, structure_dialog_preselects_remembered_columns) {
    test::gui_test_app();
    auto data = table();
    MetaAnalysisCumulativeStructureDialog dialog(*data, data->col(1), data->col(2));
    dialog.random_effects_box->setChecked(true);
    dialog.order_box->setCurrentIndex(0);
    MetaAnalysisOptions o;
    dialog.set_options(o);
    EXPECT_EQ(o.effect_data, data->col(1));
    EXPECT_EQ(o.effect_vars, data->col(2));
    EXPECT_EQ(o.cumulative_order, data->col(0));
    EXPECT_TRUE(o.random_effects);
}

// Answers each dialog of the chain in turn; a step returning Rejected cancels there.
struct Chain {
    std::vector<std::function<int(QDialog&)>> steps;
    std::size_t at = 0;
    int operator()(QDialog& d) { return at < steps.size() ? steps[at++](d) : int(QDialog::Rejected); }
};

int choose_basic(QDialog& d) {
    dynamic_cast<MetaAnalysisStructureDialog&>(d).buttons[0]->click();
    return d.result();
}
int accept_as_is(QDialog& d) {
    d.accept();
    return d.result();
}
int cancel(QDialog&) {
    return QDialog::Rejected;
}

TEST(AnalysisDialogs, meta_analysis_cancel_paths_return_nothing) {
    test::gui_test_app();
    auto data = table();
    using Steps = std::vector<std::function<int(QDialog&)>>;
    for (const Steps& steps : {Steps{cancel}, Steps{choose_basic, cancel}, Steps{choose_basic, accept_as_is, cancel}}) {
        auto chain = std::make_shared<Chain>(Chain{steps});
        DialogSeam seam;
        seam.dialog = [chain](QDialog& d) { return (*chain)(d); };
        ScopedDialogSeam scoped(seam);
        EXPECT_FALSE(meta_analysis(nullptr, *data, {data->col(1), data->col(2)}).has_value());
    }
}

TEST(AnalysisDialogs, meta_analysis_runs_the_chosen_analysis) {
    test::gui_test_app();
    auto data = table();
    auto chain = std::make_shared<Chain>(Chain{{choose_basic, accept_as_is, [](QDialog& d) {
                                                    auto& extra =
                                                        dynamic_cast<MetaAnalysisSimpleStructureExtraDialog&>(d);
                                                    extra.graph_box->setChecked(true);
                                                    return accept_as_is(d);
                                                }}});
    DialogSeam seam;
    seam.dialog = [chain](QDialog& d) { return (*chain)(d); };
    ScopedDialogSeam scoped(seam);
    const auto run = meta_analysis(nullptr, *data, {data->col(1), data->col(2)}, 3);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->effect_data, data->col(1));
    EXPECT_EQ(run->effect_vars, data->col(2));
    const auto* basic = std::get_if<SimpleMetaAnalysisResult>(&run->result.analysis);
    ASSERT_TRUE(basic && basic->values);
    EXPECT_NEAR(basic->values->mean_data.mean, 0.5, 1e-14);  // mean of .1 .5 .9, equal weights
    EXPECT_TRUE(run->result.chart());
    EXPECT_EQ(run->report.front(), (OutputBlock{"<h2>Analysis</h2>"}));
}

}  // namespace
}  // namespace vantric
