// The receiver of the messages posted to a hidden window: the window hands
// every message it gets to the one handler it was given.
#pragma once

#include "platform/win/types.h"

class IMessageHandler {
 public:
  // message: the posted message's first parameter; argument: its second.
  virtual void HandleMessage(WPARAM message, LPARAM argument) {
    (void)message;
    (void)argument;
  }

 protected:
  ~IMessageHandler() = default;
};
