#pragma once
// The statistical calculator window: pick a conversion, type its inputs, press Compute; results
// go to a running log and the clipboard.

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <vector>

#include "core/calculator/calculation.h"
#include "gui/calculator/ostrell_about.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace vantric {

class Ostrell : public QMainWindow {
    Q_OBJECT
public:
    // A fresh window (6 decimal places, empty log) that deletes itself when closed.
    explicit Ostrell(QWidget* parent = nullptr);

    int decimal_places() const { return decimal_places_; }
    QListWidget* function_list() const { return function_list_; }
    QLabel* input_label(int row) const { return labels_[static_cast<std::size_t>(row)]; }
    QLineEdit* input_edit(int row) const { return edits_[static_cast<std::size_t>(row)]; }
    QPushButton* compute_button() const { return compute_button_; }
    QTextEdit* output_log() const { return output_; }
    OstrellAbout* about_box() const { return about_; }

public slots:
    void select_function(int row);
    void compute();
    void set_decimal_places();
    void show_help();
    void show_about();

private:
    void init_ui();
    void add_toolbar();
    void append_line(const QString& text, bool bold = false);

    int decimal_places_ = CALCULATOR_DEFAULT_DECIMALS;
    std::vector<OstrellFunction> functions_;
    QListWidget* function_list_ = nullptr;
    std::array<QLabel*, MAX_CALCULATOR_INPUTS> labels_{};
    std::array<QLineEdit*, MAX_CALCULATOR_INPUTS> edits_{};
    QPushButton* compute_button_ = nullptr;
    QTextEdit* output_ = nullptr;
    QPointer<OstrellAbout> about_;
};

}  // namespace vantric
