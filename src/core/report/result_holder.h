#pragma once
// Whichever engine ran, held without the dispatcher listing every result type. The holder keeps
// the result and reaches its views through overloads declared beside the result type, where the
// result is held:
//   std::vector<OutputBlock> report(const Result&, const ReportSettings&);   the report's blocks
//   Tables json_tables(const Result&);              the JSON's shared records (when Tables is given)
//   void write_json_extras(JsonWriter&, const Result&);          optional: JSON keys of its own
// `Base` is the record every result of the family derives from (its messages, status, chart).

#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/report/json_writer.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

template <class Base, class Tables = std::monostate>
class ResultHolder {
public:
    ResultHolder() = default;

    template <class Result>
    static ResultHolder hold(Result result) {
        static_assert(std::is_base_of_v<Base, Result>);
        ResultHolder holder;
        holder.impl_ = std::make_unique<Model<Result>>(std::move(result));
        return holder;
    }

    explicit operator bool() const { return impl_ != nullptr; }
    // The result's shared fields; null when nothing ran.
    const Base* output() const { return impl_ ? &impl_->shared() : nullptr; }
    Base* output() { return impl_ ? &impl_->shared() : nullptr; }
    // The result as its own type; null when another engine (or none) ran.
    template <class Result>
    const Result* get() const {
        const auto* model = dynamic_cast<const Model<Result>*>(impl_.get());
        return model ? &model->value : nullptr;
    }
    // The result's own report blocks (empty when nothing ran).
    std::vector<OutputBlock> report_blocks(const ReportSettings& settings) const {
        return impl_ ? impl_->blocks(settings) : std::vector<OutputBlock>{};
    }
    Tables tables() const { return impl_ ? impl_->tables() : Tables{}; }
    // The result's own JSON keys, if it has any.
    void write_extra_keys(JsonWriter& json) const {
        if (impl_) impl_->json_extras(json);
    }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual Base& shared() = 0;
        virtual std::vector<OutputBlock> blocks(const ReportSettings& settings) const = 0;
        virtual Tables tables() const = 0;
        virtual void json_extras(JsonWriter& json) const = 0;
    };
    template <class Result>
    struct Model final : Concept {
        explicit Model(Result r) : value(std::move(r)) {}
        Base& shared() override { return value; }
        std::vector<OutputBlock> blocks(const ReportSettings& settings) const override {
            return report(value, settings);
        }
        Tables tables() const override {
            if constexpr (std::is_same_v<Tables, std::monostate>)
                return {};
            else
                return json_tables(value);
        }
        void json_extras(JsonWriter& json) const override {
            if constexpr (requires { write_json_extras(json, value); }) write_json_extras(json, value);
        }
        Result value;
    };
    std::unique_ptr<Concept> impl_;
};

}  // namespace vantric
