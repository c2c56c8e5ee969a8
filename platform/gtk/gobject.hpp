#pragma once

// Owning handles for what the backend keeps of GLib: references to GObjects, values with one
// owner and signal handler connections, released when their owner goes, so that no object is left with a handler that
// points at freed memory and no reference has a hand-written unref path.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace platform::gtk {

// A reference to a GObject, released when the last copy goes.
template <class T>
class GRef {
  public:
    GRef() = default;
    // Takes a new reference.
    static GRef share(T* object) {
        if (object != nullptr) {
            g_object_ref(object);
        }
        return GRef(object);
    }
    // Adopts a reference the caller owns.
    static GRef adopt(T* object) { return GRef(object); }
    // Takes ownership of a new object that may still carry a floating reference (widgets).
    static GRef sink(T* object) {
        if (object != nullptr) {
            g_object_ref_sink(object);
        }
        return GRef(object);
    }

    T* get() const { return holder_ ? static_cast<T*>(holder_.get()) : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { holder_.reset(); }

  private:
    explicit GRef(T* object)
        : holder_(object, [](void* p) {
              if (p != nullptr) {
                  g_object_unref(p);
              }
          }) {}
    std::shared_ptr<void> holder_;
};

// A GLib value with one owner (an error, bytes, a variant, a string, an object held by one
// owner), freed with `Free` when its handle goes.
template <auto Free>
struct GFree {
    template <class T>
    void operator()(T* value) const {
        Free(value);
    }
};
template <class T, auto Free>
using GOwned = std::unique_ptr<T, GFree<Free>>;
using GErrorPtr = GOwned<GError, g_error_free>;
using GBytesPtr = GOwned<GBytes, g_bytes_unref>;
using GVariantPtr = GOwned<GVariant, g_variant_unref>;
using GCharsPtr = GOwned<gchar, g_free>;

// Takes what a C function hands back through a `T**` argument into an owning handle, once the
// call's full expression is done: `call(..., out(error))`.
template <class Handle>
class Out {
  public:
    using Pointer = typename Handle::pointer;
    explicit Out(Handle& handle) : handle_(handle) {}
    ~Out() { handle_.reset(value_); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    operator Pointer*() { return &value_; }  // NOLINT(google-explicit-constructor)

  private:
    Handle& handle_;
    Pointer value_ = nullptr;
};

template <class Handle>
Out<Handle> out(Handle& handle) {
    return Out<Handle>(handle);
}

// One signal handler, disconnected when the connection goes, unless its object went first.
class SignalConnection {
  public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : instance_(G_OBJECT(instance)), id_(id) {
        watch();
    }
    ~SignalConnection() { disconnect(); }
    SignalConnection(SignalConnection&& other) noexcept
        : instance_(other.instance_), id_(other.id_) {
        other.unwatch();
        other.instance_ = nullptr;
        watch();
    }
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            instance_ = other.instance_;
            id_ = other.id_;
            other.unwatch();
            other.instance_ = nullptr;
            watch();
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;

    void disconnect() {
        if (instance_ == nullptr) {
            return;
        }
        unwatch();
        // A disposed object has dropped its handlers already.
        if (g_signal_handler_is_connected(instance_, id_)) {
            g_signal_handler_disconnect(instance_, id_);
        }
        instance_ = nullptr;
    }

  private:
    void watch() {
        if (instance_ != nullptr) {
            g_object_add_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
        }
    }
    void unwatch() {
        if (instance_ != nullptr) {
            g_object_remove_weak_pointer(instance_, reinterpret_cast<gpointer*>(&instance_));
        }
    }

    GObject* instance_ = nullptr;
    gulong id_ = 0;
};

// Connects a handler (a plain function of the signal's signature) with its data.
template <class Handler>
[[nodiscard]] SignalConnection connect(gpointer instance, const char* signal, Handler* handler,
                                       gpointer data) {
    return {instance, g_signal_connect_data(instance, signal, G_CALLBACK(handler), data, nullptr,
                                            GConnectFlags{})};
}

// The same, run after the object's own handler (which may stop the signal first).
template <class Handler>
[[nodiscard]] SignalConnection connect_after(gpointer instance, const char* signal,
                                             Handler* handler, gpointer data) {
    return {instance, g_signal_connect_data(instance, signal, G_CALLBACK(handler), data, nullptr,
                                            G_CONNECT_AFTER)};
}

}  // namespace platform::gtk
