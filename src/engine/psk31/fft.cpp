/*
 * Creates and frees FFTW plans with their buffers, holding one process-wide lock because the
 * planner keeps global state.
 */
#include "psk31/fft.h"

#include <mutex>

namespace psk31 {
namespace {
std::mutex& plannerLock() {
    static std::mutex m;
    return m;
}
}  // namespace

ComplexFft::ComplexFft(int size) : size_(size) {
    std::lock_guard<std::mutex> lock(plannerLock());
    in_ = fftw_alloc_complex(size);
    out_ = fftw_alloc_complex(size);
    plan_ = fftw_plan_dft_1d(size, in_, out_, FFTW_FORWARD, FFTW_ESTIMATE);
    for (int i = 0; i < size; ++i) in_[i][0] = in_[i][1] = 0;
}

ComplexFft::~ComplexFft() {
    // Destroying a plan touches the planner's shared state too, so it needs the same lock as
    // making one.
    std::lock_guard<std::mutex> lock(plannerLock());
    fftw_destroy_plan(plan_);
    fftw_free(in_);
    fftw_free(out_);
}

RealFft::RealFft(int size) : size_(size) {
    std::lock_guard<std::mutex> lock(plannerLock());
    in_ = fftw_alloc_real(size);
    // Real input has a mirrored spectrum, so size / 2 + 1 bins hold it all: 1024 samples give 513.
    out_ = fftw_alloc_complex(size / 2 + 1);
    plan_ = fftw_plan_dft_r2c_1d(size, in_, out_, FFTW_ESTIMATE);
    for (int i = 0; i < size; ++i) in_[i] = 0;
}

RealFft::~RealFft() {
    std::lock_guard<std::mutex> lock(plannerLock());
    fftw_destroy_plan(plan_);
    fftw_free(in_);
    fftw_free(out_);
}

}  // namespace psk31
