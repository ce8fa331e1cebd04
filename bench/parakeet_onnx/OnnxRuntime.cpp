/*
 * Reaches ONNX Runtime through a table of untyped function pointers: each call casts one slot to
 * the signature it needs, so slot number and cast must agree, and the compiler can check neither.
 * Opening the library fills the table, then creates the environment that sessions need and the
 * memory description that lent tensors need. Handles belong to C++ objects that release them in
 * their destructors. A failed call comes back as a status object, which `check` turns into an
 * exception, so a bare handle is released before the status of the last call that used it is
 * checked.
 */
#include "OnnxRuntime.h"

#include <dlfcn.h>

#include <cstring>

namespace ort {
namespace {

// Compared as a whole string, so even another patch release is refused.
constexpr const char* expectedVersion = "1.28.2";
constexpr std::uint32_t apiVersion = 16; // any version up to 28 hands out the same table

// Slots of the function table (OrtApi) of the 1.28.2 library.
enum Slot : int {
    GetErrorMessage = 2,
    CreateEnv = 3,
    CreateSession = 7,
    Run = 9,
    CreateSessionOptions = 10,
    SetSessionGraphOptimizationLevel = 23,
    SetIntraOpNumThreads = 24,
    SetInterOpNumThreads = 25,
    CreateTensorWithDataAsOrtValue = 49,
    GetTensorMutableData = 51,
    GetDimensionsCount = 61,
    GetDimensions = 62,
    GetTensorTypeAndShape = 65,
    CreateCpuMemoryInfo = 69,
    ReleaseEnv = 92,
    ReleaseStatus = 93,
    ReleaseMemoryInfo = 94,
    ReleaseSession = 95,
    ReleaseValue = 96,
    ReleaseTensorTypeAndShapeInfo = 99,
    ReleaseSessionOptions = 100,
};

// OrtApiBase: two functions.
struct ApiBase {
    void* const* (*getApi)(std::uint32_t version);
    const char* (*getVersionString)();
};

// Values of the C API's enumerations that we pass.
constexpr int loggingError = 3;   // OrtLoggingLevel: errors only
constexpr int arenaAllocator = 1; // OrtAllocatorType
constexpr int defaultMemory = 0;  // OrtMemType
constexpr int optimiseAll = 99;   // GraphOptimizationLevel
constexpr int tensorFloat = 1;    // ONNXTensorElementDataType
constexpr int tensorInt64 = 7;

using Status = void*; // OrtStatus*, null on success

} // namespace

// A default or moved-from Value holds null and releases nothing. For a lent tensor only the
// runtime's handle goes; the buffer stays with the caller.
Value::~Value() {
    if (value_) runtime_->slot<void (*)(void*)>(ReleaseValue)(value_);
}

// The old tensor is released first, as it has no other owner. Without the self test, a Value moved
// onto itself would release its own tensor and end up empty.
Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        if (value_) runtime_->slot<void (*)(void*)>(ReleaseValue)(value_);
        runtime_ = other.runtime_;
        value_ = other.value_;
        other.value_ = nullptr;
    }
    return *this;
}

// The pointer leads into the tensor's storage, so it must not be used after this Value, or the
// lent buffer behind it, is gone. The element type is not checked.
float* Value::floats() const {
    void* data = nullptr;
    runtime_->check(runtime_->slot<Status (*)(void*, void**)>(GetTensorMutableData)(value_, &data), "tensor data");
    return static_cast<float*>(data);
}

// The same call serves here because the runtime returns an untyped address; the caller must know
// that the tensor holds 64-bit integers.
std::int64_t* Value::int64s() const { return reinterpret_cast<std::int64_t*>(floats()); }

std::vector<std::int64_t> Value::shape() const {
    void* info = nullptr;
    runtime_->check(runtime_->slot<Status (*)(void*, void**)>(GetTensorTypeAndShape)(value_, &info), "tensor shape");
    std::size_t count = 0;
    runtime_->check(runtime_->slot<Status (*)(void*, std::size_t*)>(GetDimensionsCount)(info, &count), "dimensions");
    std::vector<std::int64_t> dims(count);
    // The status is kept until `info` is released; checking it at once could throw past the
    // release.
    const Status status =
        runtime_->slot<Status (*)(void*, std::int64_t*, std::size_t)>(GetDimensions)(info, dims.data(), count);
    runtime_->slot<void (*)(void*)>(ReleaseTensorTypeAndShapeInfo)(info);
    runtime_->check(status, "dimensions");
    return dims;
}

std::shared_ptr<Runtime> Runtime::open(const std::string& path) {
    // RTLD_NOW resolves the library's functions here, so a missing dependency fails at opening and
    // not in the middle of a run.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw Error(std::string("cannot open ") + path + ": " + ::dlerror());
    // The object takes the handle before the checks below, so each of their exceptions closes the
    // library through the destructor.
    std::shared_ptr<Runtime> runtime(new Runtime(handle));
    const auto getApiBase = reinterpret_cast<const ApiBase* (*)()>(::dlsym(handle, "OrtGetApiBase"));
    if (!getApiBase) throw Error(path + " has no OrtGetApiBase");
    const ApiBase* base = getApiBase();
    runtime->version_ = base->getVersionString();
    // The slot indices below hold for this version only.
    if (runtime->version_ != expectedVersion)
        throw Error(path + " is ONNX Runtime " + runtime->version_ + ", not " + expectedVersion);
    runtime->table_ = base->getApi(apiVersion);
    if (!runtime->table_) throw Error(path + " does not offer API version 16");
    runtime->check(
        runtime->slot<Status (*)(int, const char*, void**)>(CreateEnv)(loggingError, "tavo-bench", &runtime->env_),
        "environment");
    runtime->check(runtime->slot<Status (*)(int, int, void**)>(CreateCpuMemoryInfo)(arenaAllocator, defaultMemory,
                                                                                    &runtime->cpuMemory_),
                   "memory info");
    return runtime;
}

// Both handles are set only after the table is, so a half-opened runtime never reads a null table.
// The library is closed last because the release functions live in it.
Runtime::~Runtime() {
    if (cpuMemory_) slot<void (*)(void*)>(ReleaseMemoryInfo)(cpuMemory_);
    if (env_) slot<void (*)(void*)>(ReleaseEnv)(env_);
    ::dlclose(handle_);
}

// The message belongs to the status, so it is copied before the status is released.
void Runtime::check(void* status, const char* what) const {
    if (!status) return;
    const std::string message = slot<const char* (*)(void*)>(GetErrorMessage)(status);
    slot<void (*)(void*)>(ReleaseStatus)(status);
    throw Error(std::string(what) + ": " + message);
}

Value Runtime::tensor(void* data, std::size_t bytes, const std::vector<std::int64_t>& shape, int type) const {
    void* value = nullptr;
    check(slot<Status (*)(void*, void*, std::size_t, const std::int64_t*, std::size_t, int, void**)>(
              CreateTensorWithDataAsOrtValue)(cpuMemory_, data, bytes, shape.data(), shape.size(), type, &value),
          "tensor");
    return Value(this, value);
}

// The count starts at 1, so an empty shape means one element. For example {1, 128, 500} gives
// 64,000 floats, or 256,000 bytes.
Value Runtime::floats(float* data, const std::vector<std::int64_t>& shape) const {
    std::size_t n = 1;
    for (std::int64_t d : shape)
        n *= static_cast<std::size_t>(d);
    return tensor(data, n * sizeof(float), shape, tensorFloat);
}

Value Runtime::int64s(std::int64_t* data, const std::vector<std::int64_t>& shape) const {
    std::size_t n = 1;
    for (std::int64_t d : shape)
        n *= static_cast<std::size_t>(d);
    return tensor(data, n * sizeof(std::int64_t), shape, tensorInt64);
}

// The first failing setting skips the remaining calls, and the options are released on both paths
// before `check` can throw. The release has to be here, since a destructor does not run for an
// object whose constructor threw.
Session::Session(std::shared_ptr<const Runtime> runtime, const std::string& modelPath, int threads)
    : runtime_(std::move(runtime)) {
    const Runtime& r = *runtime_;
    void* options = nullptr;
    r.check(r.slot<Status (*)(void**)>(CreateSessionOptions)(&options), "session options");
    Status status = r.slot<Status (*)(void*, int)>(SetIntraOpNumThreads)(options, threads);
    if (!status) status = r.slot<Status (*)(void*, int)>(SetInterOpNumThreads)(options, 1);
    if (!status) status = r.slot<Status (*)(void*, int)>(SetSessionGraphOptimizationLevel)(options, optimiseAll);
    if (!status)
        status = r.slot<Status (*)(const void*, const char*, void*, void**)>(CreateSession)(r.env_, modelPath.c_str(),
                                                                                            options, &session_);
    r.slot<void (*)(void*)>(ReleaseSessionOptions)(options);
    r.check(status, modelPath.c_str());
}

Session::~Session() {
    if (session_) runtime_->slot<void (*)(void*)>(ReleaseSession)(session_);
}

std::vector<Value> Session::run(const std::vector<const char*>& inputNames, const std::vector<const Value*>& inputs,
                                const std::vector<const char*>& outputNames) const {
    std::vector<void*> in;
    for (const Value* v : inputs)
        in.push_back(v->get());
    // Null entries ask the runtime to allocate the outputs itself.
    std::vector<void*> out(outputNames.size(), nullptr);
    const Status status = runtime_->slot<Status (*)(void*, const void*, const char* const*, void* const*, std::size_t,
                                                    const char* const*, std::size_t, void**)>(Run)(
        session_, nullptr, inputNames.data(), in.data(), in.size(), outputNames.data(), outputNames.size(), out.data());
    std::vector<Value> values;
    // The outputs get their owners before the status is checked, so those already made are
    // released if `check` throws.
    for (void* v : out)
        values.emplace_back(runtime_.get(), v);
    runtime_->check(status, "run");
    return values;
}

} // namespace ort
