// The module's one asynchronous import (see page_input.h): the worker's
// read_input answers, calling wake_up with the count, at once when the slice
// in hand holds the bytes and once the next slice has arrived otherwise.
mergeInto(LibraryManager.library, {
  web_read_input: function (input, buffer, size) {
    return Asyncify.handleSleep(function (wake_up) {
      Module['read_input'](input, buffer, size, wake_up);
    });
  },
});
