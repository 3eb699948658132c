#pragma once
// An environment variable set for a test's time (a library's folder, a wait's limit), put
// back as it was when the test's scope ends.

#include <cstdlib>
#include <string>

class CScopedEnvironment {
public:
    CScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_bHad = old != nullptr;
        m_strOld = old ? old : "";
        ::setenv(name, value.c_str(), 1);
    }
    ~CScopedEnvironment()
    {
        if (m_bHad)
            ::setenv(m_name, m_strOld.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_bHad;
    std::string m_strOld;
};
