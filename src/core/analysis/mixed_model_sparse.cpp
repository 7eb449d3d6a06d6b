#include "core/analysis/mixed_model_internal.h"

namespace vantric::mixed_detail {

std::unique_ptr<Evaluator> make_sparse_evaluator(const MixedModelSpec& spec) {
    return make_dense_evaluator(spec);
}

}  // namespace vantric::mixed_detail
