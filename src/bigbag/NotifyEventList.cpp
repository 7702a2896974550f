#include "bigbag/NotifyEventList.h"

#include <algorithm>

TvykNotifyEventList::Entries::const_iterator TvykNotifyEventList::Find(
    const HandlerBase& handler) const {
    return std::find_if(m_handlers.begin(), m_handlers.end(),
                        [&](const auto& entry) { return entry->Equals(handler); });
}

bool TvykNotifyEventList::Contains(const std::shared_ptr<const HandlerBase>& entry) const {
    return std::find(m_handlers.begin(), m_handlers.end(), entry) != m_handlers.end();
}

void TvykNotifyEventList::Notify(QObject* sender) const {
    // Handlers may register or remove handlers (a view that is left removes its
    // own), so the notice walks a copy and skips entries removed meanwhile.
    const Entries snapshot = m_handlers;
    for (const auto& entry : snapshot) {
        if (Contains(entry)) {
            entry->Call(sender);
        }
    }
}
