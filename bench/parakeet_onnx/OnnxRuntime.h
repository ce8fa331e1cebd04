#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The few calls of ONNX Runtime's C API this benchmark needs, on the libonnxruntime.so of the
// pinned voice-runtime package, opened with dlopen. The library exports one function,
// OrtGetApiBase; every other call is a slot of the function table it hands out. Our own
// declarations name the slots by index: they were read from the 1.28.2 binary itself, whose
// symbol table names the function each slot points to, and `open` refuses any other version.
namespace ort {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Runtime;

// A tensor: either our buffer lent to the runtime, or a result the runtime allocated.
class Value {
public:
    Value() = default;
    Value(const Runtime* runtime, void* value) : runtime_(runtime), value_(value) {}
    ~Value();
    Value(Value&& other) noexcept : runtime_(other.runtime_), value_(other.value_) { other.value_ = nullptr; }
    Value& operator=(Value&& other) noexcept;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    void* get() const { return value_; }
    float* floats() const;
    std::int64_t* int64s() const;
    std::vector<std::int64_t> shape() const;

private:
    const Runtime* runtime_ = nullptr;
    void* value_ = nullptr;
};

class Session;

class Runtime {
public:
    // Throws Error when the file cannot be opened or is not ONNX Runtime 1.28.2.
    static std::shared_ptr<Runtime> open(const std::string& path);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    std::string version() const { return version_; }

    // Tensors over our own memory, which must outlive them.
    Value floats(float* data, const std::vector<std::int64_t>& shape) const;
    Value int64s(std::int64_t* data, const std::vector<std::int64_t>& shape) const;

private:
    friend class Value;
    friend class Session;
    explicit Runtime(void* handle) : handle_(handle) {}
    template <typename Function> Function slot(int index) const { return reinterpret_cast<Function>(table_[index]); }
    // Throws Error with the runtime's message for a failed call (a non-null status).
    void check(void* status, const char* what) const;
    Value tensor(void* data, std::size_t bytes, const std::vector<std::int64_t>& shape, int type) const;

    void* handle_;
    void* const* table_ = nullptr;
    void* env_ = nullptr;
    void* cpuMemory_ = nullptr;
    std::string version_;
};

// One model, run with a fixed number of threads as the voice runtime runs its models: all
// graph optimisations, one inter-op thread, `threads` intra-op threads.
class Session {
public:
    Session(std::shared_ptr<const Runtime> runtime, const std::string& modelPath, int threads);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs the model; outputs in the order of `outputNames`.
    std::vector<Value> run(const std::vector<const char*>& inputNames, const std::vector<const Value*>& inputs,
                           const std::vector<const char*>& outputNames) const;

private:
    std::shared_ptr<const Runtime> runtime_;
    void* session_ = nullptr;
};

} // namespace ort
