#pragma once
// The root of objects passed as view-update hints: a receiver finds out what it was given
// with dynamic_cast (the framework's run-time class query).

class CObject {
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
