// SPDX-License-Identifier: GPL-2.0-or-later
// Google Benchmark's console output, then a closing table of every run as a
// multiple of a memcpy timed in the same run, so the figures travel between
// machines.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // baseOf names the memcpy run a run is measured against.
    explicit RatioReporter(std::function<std::string(const std::string&)> baseOf)
        : baseOf_(std::move(baseOf)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                const std::string name = run.benchmark_name();
                const double seconds =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
                // Of repetitions, the fastest: what the code does when the
                // machine's other work leaves it alone.
                const auto known = seconds_.find(name);
                if (known == seconds_.end()) {
                    order_.push_back(name);
                    seconds_[name] = seconds;
                } else {
                    known->second = std::min(known->second, seconds);
                }
            }
        }
    }

    // One line a run: its name, microseconds, the multiple of its memcpy,
    // its share of a 30 fps frame, and the memcpy's microseconds.
    void printRatios() const {
        constexpr double FRAME_SECONDS = 1.0 / 30;
        std::printf("\n%-32s %12s %10s %10s %12s\n", "kernel", "us", "x memcpy", "of frame",
                    "memcpy us");
        for (const std::string& name : order_) {
            const auto base = seconds_.find(baseOf_(name));
            if (base == seconds_.end() || base->second <= 0) {
                continue;
            }
            const double t = seconds_.at(name);
            std::printf("%-32s %12.1f %10.2f %9.2f%% %12.1f\n", name.c_str(), t * 1e6,
                        t / base->second, 100 * t / FRAME_SECONDS, base->second * 1e6);
        }
    }

  private:
    std::function<std::string(const std::string&)> baseOf_;
    std::vector<std::string> order_;
    std::map<std::string, double> seconds_;
};
