#pragma once

#include <objbase.h>
#include <windows.h>

#include <chrono>

#include "office/office_call_watch.h"

namespace velmora {

// The COM message filter of the thread that talks to Word, for as long as the object lives. Word
// rejects calls while it is busy; the filter has them tried again for up to the patience instead
// of failing at once, and tells the watch that Word is alive meanwhile.
class WordMessageFilter final : public IMessageFilter {
  public:
    WordMessageFilter(OfficeCallWatch& watch, std::chrono::milliseconds patience);
    // Puts back the filter the thread had before.
    ~WordMessageFilter();

    WordMessageFilter(const WordMessageFilter&) = delete;
    WordMessageFilter& operator=(const WordMessageFilter&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    // The object is owned by its creator; COM's references only keep count.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD callType, HTASK caller, DWORD tickCount,
                                               LPINTERFACEINFO interfaceInfo) override;
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK callee, DWORD tickCount,
                                              DWORD rejectType) override;
    DWORD STDMETHODCALLTYPE MessagePending(HTASK callee, DWORD tickCount,
                                           DWORD pendingType) override;

  private:
    OfficeCallWatch& watch_;
    std::chrono::milliseconds patience_;
    LONG references_ = 0;
    IMessageFilter* previous_ = nullptr;
    bool registered_ = false;
};

}  // namespace velmora
