#pragma once

#include <QObject>

#include <memory>
#include <vector>

// A list of notify handlers (an object and its method taking the sender). A
// handler is kept once however often it is added, so it runs once per notice.
class TvykNotifyEventList {
public:
    template <typename T>
    using Method = void (T::*)(QObject* sender);

    // False when the same object and method are in the list already.
    template <typename T>
    bool Add(T* object, Method<T> method) {
        auto handler = std::make_shared<const Handler<T>>(object, method);
        if (Find(*handler) != m_handlers.end()) {
            return false;
        }
        m_handlers.push_back(std::move(handler));
        return true;
    }

    // Removes the entry for object and method; a handler not in the list is ignored.
    template <typename T>
    void Remove(T* object, Method<T> method) {
        const auto it = Find(Handler<T>(object, method));
        if (it != m_handlers.end()) {
            m_handlers.erase(it);
        }
    }

    // Calls every handler in registration order. A handler removed by an earlier
    // one during the same notice is not called any more.
    void Notify(QObject* sender) const;

    std::size_t Count() const { return m_handlers.size(); }

private:
    struct HandlerBase {
        virtual ~HandlerBase() = default;
        virtual void Call(QObject* sender) const = 0;
        virtual bool Equals(const HandlerBase& other) const = 0;
    };

    template <typename T>
    struct Handler final : HandlerBase {
        Handler(T* o, Method<T> m) : object(o), method(m) {}
        void Call(QObject* sender) const override { (object->*method)(sender); }
        bool Equals(const HandlerBase& other) const override {
            const auto* same = dynamic_cast<const Handler*>(&other);
            return same != nullptr && same->object == object && same->method == method;
        }
        T* object;
        Method<T> method;
    };

    using Entries = std::vector<std::shared_ptr<const HandlerBase>>;

    Entries::const_iterator Find(const HandlerBase& handler) const;
    bool Contains(const std::shared_ptr<const HandlerBase>& entry) const;

    Entries m_handlers;
};
