/*
 * Implements the COM message filter for the thread that talks to Word: it registers itself on
 * construction and puts the earlier filter back on destruction. Rejections are passed to
 * retryRejectedCallAfter with COM's tick count as the time the call has been rejected. Each retry
 * also tells the watch that Word answered. Incoming calls are accepted, and pending messages get
 * default processing.
 */
#include "office/word/word_message_filter.h"

#include "office/word/word_call_retry.h"

namespace velmora {
namespace {

// The value RetryRejectedCall returns to have COM give the call up.
constexpr DWORD cancelCall = static_cast<DWORD>(-1);

}  // namespace

WordMessageFilter::WordMessageFilter(OfficeCallWatch& watch, std::chrono::milliseconds patience)
    : watch_(watch), patience_(patience) {
    // previous_ receives the thread's earlier filter, holding a reference that the destructor
    // releases.
    registered_ = SUCCEEDED(CoRegisterMessageFilter(this, &previous_));
}

WordMessageFilter::~WordMessageFilter() {
    if (registered_) {
        // Only a registration that succeeded is undone, which puts the earlier filter back for the
        // thread.
        CoRegisterMessageFilter(previous_, nullptr);
    }
    if (previous_ != nullptr) {
        previous_->Release();
    }
}

HRESULT STDMETHODCALLTYPE WordMessageFilter::QueryInterface(REFIID interfaceId, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(interfaceId, IID_IUnknown) || IsEqualIID(interfaceId, IID_IMessageFilter)) {
        *object = static_cast<IMessageFilter*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE WordMessageFilter::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE WordMessageFilter::Release() {
    return static_cast<ULONG>(InterlockedDecrement(&references_));
}

DWORD STDMETHODCALLTYPE WordMessageFilter::HandleInComingCall(DWORD, HTASK, DWORD,
                                                              LPINTERFACEINFO) {
    return SERVERCALL_ISHANDLED;
}

DWORD STDMETHODCALLTYPE WordMessageFilter::RetryRejectedCall(HTASK, DWORD tickCount,
                                                             DWORD rejectType) {
    // Any reject type other than retry-later, or a tick count at or past the patience, gives
    // nothing back and so cancels the call.
    const auto retryAfter = retryRejectedCallAfter(rejectType == SERVERCALL_RETRYLATER,
                                                   std::chrono::milliseconds(tickCount), patience_);
    if (!retryAfter) {
        return cancelCall;
    }
    // Each busy rejection that is retried counts as an answer, so the watch does not take a Word
    // that is still rejecting calls for hung.
    watch_.officeAnswered();
    return static_cast<DWORD>(retryAfter->count());
}

DWORD STDMETHODCALLTYPE WordMessageFilter::MessagePending(HTASK, DWORD, DWORD) {
    return PENDINGMSG_WAITDEFPROCESS;
}

}  // namespace velmora
