// Thin owner of FFTW plans and buffers. Plans are made once, in the
// constructor (FFTW's planner is not thread-safe, so that is serialised);
// execute() neither allocates nor locks.
#pragma once

#include <fftw3.h>
#include <complex>

namespace psk31 {

class ComplexFft {
public:
    explicit ComplexFft(int size);
    ~ComplexFft();
    ComplexFft(const ComplexFft&) = delete;
    ComplexFft& operator=(const ComplexFft&) = delete;
    int size() const { return size_; }
    std::complex<double>* input() { return reinterpret_cast<std::complex<double>*>(in_); }
    const std::complex<double>* output() const { return reinterpret_cast<std::complex<double>*>(out_); }
    void execute() { fftw_execute(plan_); }

private:
    int size_;
    fftw_complex* in_;
    fftw_complex* out_;
    fftw_plan plan_;
};

class RealFft {
public:
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;
    int size() const { return size_; }
    double* input() { return in_; }
    const std::complex<double>* output() const { return reinterpret_cast<std::complex<double>*>(out_); }
    void execute() { fftw_execute(plan_); }

private:
    int size_;
    double* in_;
    fftw_complex* out_;
    fftw_plan plan_;
};

}  // namespace psk31
