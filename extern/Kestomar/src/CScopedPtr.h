#pragma once

namespace orvkestomar
{

/** The interface of an owning pointer: a new pointer replaces (and deletes)
    the held object. */
template <typename T>
class CScopedPtrIf
{
public:
    virtual ~CScopedPtrIf() = default;

    /** Deletes the held object unless it is p, then holds p. */
    virtual void reset(T* p = nullptr) = 0;
};

/** Owns one object made with operator new; deletes it when replaced or when
    the pointer goes away. Holding the same pointer again deletes nothing. */
template <typename T>
class CScopedPtr final : public CScopedPtrIf<T>
{
public:
    CScopedPtr() = default;
    ~CScopedPtr() override { delete held; }

    CScopedPtr(const CScopedPtr&) = delete;
    CScopedPtr& operator=(const CScopedPtr&) = delete;

    void reset(T* p = nullptr) override
    {
        if (p == held)
            return;
        T* old = held;
        held = p;
        delete old;
    }

    T* get() const noexcept { return held; }
    T* operator->() const noexcept { return held; }
    T& operator*() const noexcept { return *held; }
    explicit operator bool() const noexcept { return held != nullptr; }

private:
    T* held = nullptr;
};

} // namespace orvkestomar
