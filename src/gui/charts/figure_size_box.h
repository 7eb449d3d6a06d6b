#pragma once
// The size of a figure as the user gives it: width and height in inches or centimetres and, for
// PNG images, the resolution in dots per inch with the image's size in pixels. Save Figure and
// Edit Figure share it.

#include <QGroupBox>

#include <array>
#include <optional>

#include "core/charts/chart_data.h"

class QComboBox;
class QLabel;

namespace vantric {

class NumberBox;

enum class LengthUnit { inches, centimetres };

class FigureSizeBox : public QGroupBox {
    Q_OBJECT
public:
    // With `dpi`, a resolution box starting there and the pixel count of the image follow.
    explicit FigureSizeBox(const FigureSize& size, std::optional<double> dpi = std::nullopt, QWidget* parent = nullptr);

    NumberBox* width_box = nullptr;
    NumberBox* height_box = nullptr;
    QComboBox* unit_box = nullptr;   // "in", "cm"
    NumberBox* dpi_box = nullptr;    // null without a resolution
    QLabel* pixels_label = nullptr;  // "2400 × 1800 pixels"; null without a resolution

    LengthUnit unit() const;
    void set_unit(LengthUnit unit);
    // Shows `size` (inches) in the current unit; a size shown and not edited since reads back
    // exactly, whatever the rounding of the boxes.
    void set_size(const FigureSize& size);

    // The size in inches, when both boxes hold numbers in range.
    std::optional<FigureSize> size() const;
    std::optional<double> dpi() const;
    // Marks every box that holds no number in range, and the resolution when the image would
    // have more pixels than a PNG may; true when nothing was marked.
    bool validate();

private:
    void show_pixels();
    std::optional<double> inches(int which) const;

    LengthUnit unit_ = LengthUnit::inches;
    // The exact inches behind the text each box was given, until that text changes.
    struct Shown {
        double inches;
        QString text;
    };
    std::array<std::optional<Shown>, 2> exact_;
};

}  // namespace vantric
