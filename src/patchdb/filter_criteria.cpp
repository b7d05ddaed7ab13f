/*
 * Keeps the process-wide filter criteria behind one mutex and hands them out whole, by copy, or
 * field by field as settings 0 to 5. The lock covers a single copy, so GetFilterCriteria never
 * sees half of a SetFilterCriteria, but it can run between two settings written one after the
 * other.
 */
#include "patchdb/filter_criteria.h"

#include <mutex>

#include "shell/setting_store.h"

namespace patchdb {
namespace {

std::mutex criteriaLock;
FilterCriteria& Criteria() {
    static FilterCriteria criteria;
    return criteria;
}

// The type T of the member pointer decides which alternative the setter accepts: a string sent to
// setting 0 leaves FilterScope unchanged.
template <typename T>
SettingStore::Entry EntryFor(T FilterCriteria::*field) {
    return SettingStore::Entry{
        [field](int, SettingValue& value) {
            std::lock_guard<std::mutex> guard(criteriaLock);
            value = Criteria().*field;
        },
        [field](int, const SettingValue& value) {
            // A value of the other type is a caller's mistake; it changes nothing.
            if (!std::holds_alternative<T>(value)) return;
            std::lock_guard<std::mutex> guard(criteriaLock);
            Criteria().*field = std::get<T>(value);
        }};
}

}  // namespace

FilterCriteria GetFilterCriteria() {
    std::lock_guard<std::mutex> guard(criteriaLock);
    return Criteria();
}

void SetFilterCriteria(const FilterCriteria& criteria) {
    std::lock_guard<std::mutex> guard(criteriaLock);
    Criteria() = criteria;
}

void RegisterFilterSettings() {
    auto& store = SettingStore::Instance();
    store.Register(0, EntryFor(&FilterCriteria::FilterScope));
    store.Register(1, EntryFor(&FilterCriteria::FilterOsMask));
    store.Register(2, EntryFor(&FilterCriteria::FilterDateFrom));
    store.Register(3, EntryFor(&FilterCriteria::FilterDateTo));
    store.Register(4, EntryFor(&FilterCriteria::FilterFlags));
    store.Register(5, EntryFor(&FilterCriteria::FilterKeyword));
}

}  // namespace patchdb
