#pragma once
// Captures the messages the default logger writes at trace level and above while it lives.

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <string>
#include <vector>

namespace Kelvo::Testing {

class TraceCapture {
public:
    TraceCapture() : m_previous(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(m_text);
        sink->set_pattern("%v");
        auto logger = std::make_shared<spdlog::logger>("trace capture", sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~TraceCapture() { spdlog::set_default_logger(m_previous); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The messages written so far, one per line.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream text(m_text.str());
        for (std::string line; std::getline(text, line);) result.push_back(line);
        return result;
    }

private:
    std::ostringstream m_text;
    std::shared_ptr<spdlog::logger> m_previous;
};

}  // namespace Kelvo::Testing
