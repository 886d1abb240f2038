// Asks the compositor for an activation token and prints it, as a launcher does before it
// starts a program: the token goes to the program in XDG_ACTIVATION_TOKEN.
#include "activation-token-client.h"

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

// Shared by both listeners and main: the bound activation global, the token text and whether it
// has arrived.
struct state {
    struct xdg_activation_v1 *activation;
    // Holds at most 255 characters and the terminator; snprintf cuts a longer token short.
    char token[256];
    int done;
};

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    struct state *state = data;
    (void)version;
    // Binds version 1 whatever version the compositor offers.
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        state->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

// Does nothing, but the listener needs both entries.
static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static void token_done(void *data, struct xdg_activation_token_v1 *token, const char *text)
{
    struct state *state = data;
    (void)token;
    // Copies the text out, since it belongs to the event.
    snprintf(state->token, sizeof state->token, "%s", text);
    state->done = 1;
}

static const struct xdg_activation_token_v1_listener token_listener = {token_done};

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fputs("activation-token: no Wayland display\n", stderr);
        return 1;
    }
    struct state state = {0};
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &state);
    // One round trip delivers the registry's globals, so whether activation is offered is known
    // after it.
    wl_display_roundtrip(display);
    if (!state.activation) {
        fputs("activation-token: the compositor offers no activation\n", stderr);
        return 1;
    }
    struct xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(state.activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &state);
    // Committing sends the request; the token comes back later in a done event.
    xdg_activation_token_v1_commit(token);
    // Dispatches until the token arrives or the connection fails with -1, which the check below
    // turns into exit status 1.
    while (!state.done && wl_display_dispatch(display) != -1) {
    }
    if (!state.done)
        return 1;
    // puts ends the token with a newline.
    puts(state.token);
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(state.activation);
    wl_display_disconnect(display);
    return 0;
}
