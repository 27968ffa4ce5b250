// What the page's side (web_page.js) and the program's side (web_window.js)
// tell each other: an array, its first item the kind, the rest that kind's
// fields in the order given here. The two sides talk through it alike where
// the program runs beside the page (a call) and where it runs in a worker
// (postMessage), so there is one way to say each thing. Clicks go as the
// event codes of page_event.js.

mergeInto(LibraryManager.library, {
  $FwMessage: {
    // The program to the page.
    NamePage: 1, // title, icon
    CreateWindow: 2, // id, caption, width, height, icon
    AddButton: 3, // id, index, caption, left, top, width, height, font
    Describe: 4, // id, left, top, width, height, text
    DestroyWindow: 5, // id
    Show: 6, // id, visible
    Focus: 7, // id, button index
    Message: 8, // title, text; answered when dismissed
    // The program's runtime to the page, from a worker only.
    Print: 20, // text, whether it is an error
    Ended: 21, // how ('exit', 'abort', 'quit'), status or what stopped it
    LoadFailed: 22, // why
    Violation: 23, // the directive, the blocked address

    // The page to the program.
    Start: 40, // what the runtime is started with (web_start.js)
    Canvas: 41, // id, the window's canvas (an OffscreenCanvas in a worker)
    Event: 42, // an event code (page_event.js)
    // What the program waits for, a message's dismissal, say.
    Answer: 43, // value
    Visibility: 44, // whether the page is hidden
  },
});
