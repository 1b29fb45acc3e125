// The least of a window manager that a drag needs: it maps and places the
// windows as asked, says it supports _NET_WM_MOVERESIZE, and on that request
// moves the window with the pointer the way real window managers do, from
// where window and pointer are when the request arrives. Each move it starts
// is printed ("move WINDOW from X,Y ...") so a script can see who moved what.
//
//   widget_drag_window_manager [--refuse-moves | --ignore-moves | --xwayland]
//                              [--guard-focus]   (runs on $DISPLAY until killed)
//
// With --guard-focus it also keeps the focus as the window managers of GNOME
// and KDE do, against programs that would steal it: a window it maps gets
// the focus and comes to the top ("focus WINDOW at TIME"), and a program's
// own request for the focus (_NET_ACTIVE_WINDOW) counts only with a time
// after that, such as the time of a launch in a start-up id set on the
// window (_NET_STARTUP_ID). It says what it granted ("activate WINDOW at
// TIME") or refused ("refuse WINDOW at TIME"), and prints the start-up
// notification messages it sees ("startup remove: ID=...").

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

namespace {

xcb_connection_t* connection = nullptr;

xcb_atom_t atom(const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

constexpr uint32_t kMoveResizeMove = 8;

struct Move {
    xcb_window_t window = XCB_WINDOW_NONE;
    int windowX = 0, windowY = 0;
    int pointerX = 0, pointerY = 0;
};

void place(const Move& move, int pointerX, int pointerY) {
    const int32_t at[] = {move.windowX + (pointerX - move.pointerX), move.windowY + (pointerY - move.pointerY)};
    const uint32_t values[] = {uint32_t(at[0]), uint32_t(at[1])};
    xcb_configure_window(connection, move.window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
}

// What becomes of a program's own moves:
//   (default)        carried out, as real window managers do;
//   --refuse-moves   not carried out, and answered with the place the window
//                    keeps (a sent ConfigureNotify), as the window manager
//                    conventions ask of one that leaves a window where it is;
//   --ignore-moves   not carried out and not answered at all (no
//                    ConfigureNotify, real or sent), as the XWayland of
//                    wlroots compositors (sway) does.
//   --xwayland       as --ignore-moves, and what else sway's XWayland does
//                    with a drag: a move starts from where the pointer is
//                    when the request arrives, whatever place the request
//                    names, and when it ends the window under the pointer
//                    gets the button's release (XWayland sends it once the
//                    pointer is over one of its windows again). The program
//                    learns it is under XWayland from the X server, which
//                    this window manager cannot change: scripts preload the
//                    tests' xwayland_announce library into it.
// Sizes are always carried out.
enum class Moves { carried, refused, ignored };
Moves moves = Moves::carried;
bool xwayland = false;
bool guardFocus = false;

using Geometry = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>;

Geometry geometryOf(xcb_window_t window) {
    return Geometry(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
}

// Events that came while waiting for another; handled next.
std::deque<xcb_generic_event_t*> pending;
xcb_window_t timeWindow = XCB_WINDOW_NONE;  // a window of its own, for the time
xcb_atom_t timeAtom = XCB_ATOM_NONE;

xcb_generic_event_t* nextEvent() {
    if (!pending.empty()) {
        xcb_generic_event_t* event = pending.front();
        pending.pop_front();
        return event;
    }
    return xcb_wait_for_event(connection);
}

// The X server's time now: what it stamps on a change of a property.
xcb_timestamp_t serverTime() {
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, timeWindow, timeAtom, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && property->window == timeWindow) {
            const xcb_timestamp_t time = property->time;
            std::free(event);
            return time;
        }
        pending.push_back(event);
    }
    return XCB_CURRENT_TIME;
}

// Whether time `a` comes after `b`, on the server's clock that wraps.
bool later(xcb_timestamp_t a, xcb_timestamp_t b) { return a != b && uint32_t(a - b) < 0x80000000u; }

xcb_timestamp_t focusSince = XCB_CURRENT_TIME;

void giveFocus(xcb_window_t window, xcb_timestamp_t time, const char* what) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    focusSince = time;
    std::printf("%s 0x%x at %u\n", what, unsigned(window), unsigned(time));
    std::fflush(stdout);
}

// A program asks for the focus at `time`: granted when that is after the
// focus last changed hands.
void activate(xcb_window_t window, xcb_timestamp_t time) {
    if (time == XCB_CURRENT_TIME || !later(time, focusSince)) {
        std::printf("refuse 0x%x at %u\n", unsigned(window), unsigned(time));
        std::fflush(stdout);
        return;
    }
    giveFocus(window, time, "activate");
}

void configure(const xcb_configure_request_event_t* request) {
    uint32_t values[7];
    int n = 0;
    uint16_t mask = request->value_mask;
    const bool move = mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y);
    if (moves != Moves::carried) {
        mask &= uint16_t(~(XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y));
        // A size the window already has would still be a configure the
        // server reports.
        if (const Geometry geometry = geometryOf(request->window)) {
            if ((mask & XCB_CONFIG_WINDOW_WIDTH) && request->width == geometry->width)
                mask &= uint16_t(~XCB_CONFIG_WINDOW_WIDTH);
            if ((mask & XCB_CONFIG_WINDOW_HEIGHT) && request->height == geometry->height)
                mask &= uint16_t(~XCB_CONFIG_WINDOW_HEIGHT);
            if ((mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) && request->border_width == geometry->border_width)
                mask &= uint16_t(~XCB_CONFIG_WINDOW_BORDER_WIDTH);
        }
    }
    if (mask & XCB_CONFIG_WINDOW_X) values[n++] = uint32_t(int32_t(request->x));
    if (mask & XCB_CONFIG_WINDOW_Y) values[n++] = uint32_t(int32_t(request->y));
    if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = request->width;
    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = request->height;
    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = request->border_width;
    if (mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = request->sibling;
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = request->stack_mode;
    if (mask) xcb_configure_window(connection, request->window, mask, values);
    if (!move || moves != Moves::refused) return;
    const Geometry geometry = geometryOf(request->window);
    if (!geometry) return;
    xcb_configure_notify_event_t notify{};
    notify.response_type = XCB_CONFIGURE_NOTIFY;
    notify.event = request->window;
    notify.window = request->window;
    notify.x = geometry->x;
    notify.y = geometry->y;
    notify.width = geometry->width;
    notify.height = geometry->height;
    notify.border_width = geometry->border_width;
    xcb_send_event(connection, 0, request->window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&notify));
}

// The release of the first button, as XWayland gives it back to the window
// under the pointer after a move of the compositor's.
void giveReleaseBack(xcb_window_t root, xcb_timestamp_t time) {
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr), &std::free);
    if (!pointer || pointer->child == XCB_WINDOW_NONE) return;
    const Geometry geometry = geometryOf(pointer->child);
    if (!geometry) return;
    xcb_button_release_event_t release{};
    release.response_type = XCB_BUTTON_RELEASE;
    release.detail = 1;
    release.time = time;
    release.root = root;
    release.event = pointer->child;
    release.root_x = pointer->root_x;
    release.root_y = pointer->root_y;
    release.event_x = int16_t(pointer->root_x - geometry->x);
    release.event_y = int16_t(pointer->root_y - geometry->y);
    release.state = XCB_BUTTON_MASK_1;
    release.same_screen = 1;
    xcb_send_event(connection, 0, pointer->child, XCB_EVENT_MASK_BUTTON_RELEASE,
                   reinterpret_cast<const char*>(&release));
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--refuse-moves") == 0) moves = Moves::refused;
        if (std::strcmp(argv[i], "--ignore-moves") == 0) moves = Moves::ignored;
        if (std::strcmp(argv[i], "--xwayland") == 0) {
            moves = Moves::ignored;
            xwayland = true;
        }
        if (std::strcmp(argv[i], "--guard-focus") == 0) guardFocus = true;
    }
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "drag_window_manager: could not connect to display\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;

    // Property changes of the root: start-up notification messages are sent
    // to it with that mask.
    const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                              XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK,
                                                                               &redirect))) {
        std::free(error);
        std::fprintf(stderr, "another window manager is running\n");
        return 1;
    }

    // What clients read to learn that a window manager runs and what it does.
    const xcb_window_t check = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t supportingCheck = atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t moveResize = atom("_NET_WM_MOVERESIZE");
    const char name[] = "corvane-drag-wm";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, check, supportingCheck, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, check, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        uint32_t(std::strlen(name)), name);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, supportingCheck, XCB_ATOM_WINDOW, 32, 1, &check);
    const xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t startupId = atom("_NET_STARTUP_ID");
    const xcb_atom_t startupBegin = atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t startupMore = atom("_NET_STARTUP_INFO");
    const xcb_atom_t supported[] = {supportingCheck, moveResize, activeWindow};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                        guardFocus ? 3 : 2, supported);
    timeWindow = check;
    timeAtom = atom("_CORVANE_WM_TIME");
    const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, check, XCB_CW_EVENT_MASK, &propertyChanges);
    std::string startupMessage;
    xcb_flush(connection);
    std::printf("ready\n");
    std::fflush(stdout);

    Move move;
    while (xcb_generic_event_t* event = nextEvent()) {
        switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST: {
                const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                xcb_map_window(connection, window);
                if (guardFocus) {
                    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &propertyChanges);
                    giveFocus(window, serverTime(), "focus");
                }
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                // A launch's start-up id set on a window that is there: that
                // launch asks for it, at the launch's time.
                const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (!guardFocus || change->atom != startupId || change->state != XCB_PROPERTY_NEW_VALUE) break;
                std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
                    xcb_get_property_reply(connection,
                                           xcb_get_property(connection, 0, change->window, startupId, XCB_ATOM_ANY, 0, 256),
                                           nullptr),
                    &std::free);
                if (!value) break;
                const std::string id(static_cast<const char*>(xcb_get_property_value(value.get())),
                                     std::size_t(xcb_get_property_value_length(value.get())));
                std::printf("startup id %s on 0x%x\n", id.c_str(), unsigned(change->window));
                const std::size_t at = id.rfind("_TIME");
                if (at != std::string::npos) activate(change->window, xcb_timestamp_t(std::strtoul(id.c_str() + at + 5, nullptr, 10)));
                break;
            }
            case XCB_CONFIGURE_REQUEST:
                configure(reinterpret_cast<xcb_configure_request_event_t*>(event));
                break;
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (guardFocus && message->type == activeWindow && message->format == 32) {
                    activate(message->window, message->data.data32[1]);
                    break;
                }
                if ((message->type == startupBegin || message->type == startupMore) && message->format == 8) {
                    if (message->type == startupBegin) startupMessage.clear();
                    const char* piece = reinterpret_cast<const char*>(message->data.data8);
                    startupMessage.append(piece, strnlen(piece, 20));
                    if (strnlen(piece, 20) < 20) {
                        std::printf("startup %s\n", startupMessage.c_str());
                        std::fflush(stdout);
                    }
                    break;
                }
                if (message->type != moveResize || message->format != 32 ||
                    message->data.data32[2] != kMoveResizeMove)
                    break;
                // Everything the client asked before this request has been
                // carried out by now: requests arrive in order.
                const Geometry geometry = geometryOf(message->window);
                if (!geometry) break;
                move = {message->window, geometry->x, geometry->y, int(int32_t(message->data.data32[0])),
                        int(int32_t(message->data.data32[1]))};
                std::unique_ptr<xcb_grab_pointer_reply_t, decltype(&std::free)> grab(
                    xcb_grab_pointer_reply(
                        connection,
                        xcb_grab_pointer(connection, 0, root,
                                         XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_RELEASE,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                                         XCB_CURRENT_TIME),
                        nullptr),
                    &std::free);
                if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS) {
                    move.window = XCB_WINDOW_NONE;
                    break;
                }
                // The pointer may have gone on before the grab.
                std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
                    xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr), &std::free);
                if (xwayland && pointer) {
                    move.pointerX = pointer->root_x;
                    move.pointerY = pointer->root_y;
                }
                std::printf("move 0x%x from %d,%d with the pointer at %d,%d\n", unsigned(move.window), move.windowX,
                            move.windowY, move.pointerX, move.pointerY);
                std::fflush(stdout);
                if (pointer) place(move, pointer->root_x, pointer->root_y);
                break;
            }
            case XCB_MOTION_NOTIFY: {
                const auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
                if (move.window != XCB_WINDOW_NONE) place(move, motion->root_x, motion->root_y);
                break;
            }
            case XCB_BUTTON_RELEASE: {
                const auto* release = reinterpret_cast<xcb_button_release_event_t*>(event);
                if (move.window == XCB_WINDOW_NONE) break;
                place(move, release->root_x, release->root_y);
                xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
                move.window = XCB_WINDOW_NONE;
                if (xwayland) giveReleaseBack(root, release->time);
                break;
            }
            default:
                break;
        }
        std::free(event);
        xcb_flush(connection);
    }
    return 0;
}
