#pragma once
// For tests: captures what the default logger writes while it lives, at every level, one line
// per call: "<level> <message>", or the message alone for a MessageCapture.

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Kelvo::Testing {

class LogCapture {
public:
    explicit LogCapture(const std::string& pattern = "%l %v") : m_previous(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_text);
        sink->set_pattern(pattern);
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(m_previous); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return m_text.str(); }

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

class MessageCapture : public LogCapture {
public:
    MessageCapture() : LogCapture("%v") {}
};

}  // namespace Kelvo::Testing
