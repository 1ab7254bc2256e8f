// Parts of a record that most callers never read (operator texts, orbits of
// the special positions) are made by a builder the first time someone reads
// them. Copies of the record share what was built; a copy that is written
// takes a value of its own first, so to callers every record still holds its
// own plain value.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace LTCX_Crystallographic_Symmetry {

// Reading (Get) is safe from any number of threads at once; writing (Edit)
// needs the holder to itself, as writing any member does. A value handed out
// for writing is never shared again: copies of it are deep copies, so a
// reference kept from Edit never reaches another record.
template <class T>
class Built_On_Read {
public:
    // Makes the value from the source given with it (a plain function, so
    // that setting up a builder costs one allocation).
    using Builder = void (*)(const void* source, T& value);

    Built_On_Read() = default;
    Built_On_Read(std::shared_ptr<const void> source, Builder build) : s_(std::make_shared<State>()) {
        s_->source = std::move(source);
        s_->build = build;
    }
    Built_On_Read(const Built_On_Read& o) : s_(o.s_ && o.s_->edited ? Own_Copy(o.s_->value) : o.s_) {}
    Built_On_Read(Built_On_Read&&) noexcept = default;
    Built_On_Read& operator=(const Built_On_Read& o) {
        if (this != &o) s_ = o.s_ && o.s_->edited ? Own_Copy(o.s_->value) : o.s_;
        return *this;
    }
    Built_On_Read& operator=(Built_On_Read&&) noexcept = default;

    const T& Get() const {
        if (!s_) return Blank();
        State* s = s_.get();
        std::call_once(s->once, [s] {
            if (s->build) s->build(s->source.get(), s->value);
            s->build = nullptr;
            s->source.reset();
        });
        return s->value;
    }

    T& Edit() {
        const T& now = Get();
        if (!s_ || s_.use_count() != 1) s_ = Own_Copy(now);
        s_->edited = true;
        return s_->value;
    }

    // Back to the blank value, nothing built.
    void Clear() { s_.reset(); }

    friend bool operator==(const Built_On_Read& a, const Built_On_Read& b) {
        return a.s_ == b.s_ || a.Get() == b.Get();
    }

private:
    struct State {
        std::once_flag once;
        Builder build = nullptr;
        std::shared_ptr<const void> source;
        T value{};
        bool edited = false;
    };
    static std::shared_ptr<State> Own_Copy(const T& v) {
        auto s = std::make_shared<State>();
        std::call_once(s->once, [] {});
        s->value = v;
        s->edited = true;
        return s;
    }
    static const T& Blank() {
        static const T blank{};
        return blank;
    }
    std::shared_ptr<State> s_;
};

// A list of texts with the interface of std::vector<std::string>, whose
// entries may be made on first reading.
class Built_Texts {
public:
    using Texts = std::vector<std::string>;
    using value_type = std::string;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = std::string&;
    using const_reference = const std::string&;
    using iterator = Texts::iterator;
    using const_iterator = Texts::const_iterator;

    Built_Texts() = default;
    Built_Texts(Texts v) { Edit() = std::move(v); }
    Built_Texts(std::initializer_list<std::string> v) { Edit() = v; }
    Built_Texts(std::shared_ptr<const void> source, Built_On_Read<Texts>::Builder build)
        : v_(std::move(source), build) {}
    Built_Texts& operator=(Texts v) {
        Edit() = std::move(v);
        return *this;
    }
    Built_Texts& operator=(std::initializer_list<std::string> v) {
        Edit() = v;
        return *this;
    }

    const Texts& Get() const { return v_.Get(); }
    Texts& Edit() { return v_.Edit(); }
    operator const Texts&() const { return Get(); }

    size_type size() const { return Get().size(); }
    bool empty() const { return Get().empty(); }
    const std::string& operator[](size_type k) const { return Get()[k]; }
    std::string& operator[](size_type k) { return Edit()[k]; }
    const std::string& at(size_type k) const { return Get().at(k); }
    std::string& at(size_type k) { return Edit().at(k); }
    const std::string& front() const { return Get().front(); }
    const std::string& back() const { return Get().back(); }
    const std::string* data() const { return Get().data(); }
    std::string* data() { return Edit().data(); }
    const_iterator begin() const { return Get().begin(); }
    const_iterator end() const { return Get().end(); }
    const_iterator cbegin() const { return Get().cbegin(); }
    const_iterator cend() const { return Get().cend(); }
    iterator begin() { return Edit().begin(); }
    iterator end() { return Edit().end(); }

    template <class... A>
    void assign(A&&... a) {
        Edit().assign(std::forward<A>(a)...);
    }
    template <class... A>
    void resize(A&&... a) {
        Edit().resize(std::forward<A>(a)...);
    }
    template <class A>
    void push_back(A&& a) {
        Edit().push_back(std::forward<A>(a));
    }
    template <class... A>
    std::string& emplace_back(A&&... a) {
        return Edit().emplace_back(std::forward<A>(a)...);
    }
    void pop_back() { Edit().pop_back(); }
    template <class... A>
    iterator insert(A&&... a) {
        return Edit().insert(std::forward<A>(a)...);
    }
    template <class... A>
    iterator erase(A&&... a) {
        return Edit().erase(std::forward<A>(a)...);
    }
    void reserve(size_type n) { Edit().reserve(n); }
    void clear() { v_.Clear(); }

    friend bool operator==(const Built_Texts& a, const Built_Texts& b) { return a.v_ == b.v_; }
    friend bool operator==(const Built_Texts& a, const Texts& b) { return a.Get() == b; }

private:
    Built_On_Read<Texts> v_;
};

}  // namespace LTCX_Crystallographic_Symmetry
