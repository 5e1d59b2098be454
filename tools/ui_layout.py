"""Layout helpers the prefab generators share: rectangles, objects and the common widgets, as the
prefab JSON spells them."""


def rect(w, h, x=0, y=0, ax=0.5, ay=0.5, px=None, py=None):
    return {"anchors": [ax, ay], "pivot": [ax if px is None else px, ay if py is None else py],
            "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def stretch(l=0, b=0, r=0, t=0):
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [l, b], "offsetMax": [-r, -t]}


def node(name, r, comps=None, kids=None, active=True):
    n = {"name": name}
    if not active:
        n["active"] = False
    n["rect"] = r
    if comps:
        n["components"] = comps
    if kids:
        n["children"] = kids
    return n


def image(sprite=None, color=None, sliced=False, ray=False, aspect=False):
    c = {"type": "Image", "raycastTarget": ray}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    if sliced:
        c["imageType"] = "Sliced"
    if aspect:
        c["preserveAspect"] = True
    return c


def script(name, fields=None, bind=None):
    s = {"script": name}
    if fields:
        s["fields"] = fields
    if bind:
        s["bind"] = bind
    return s


def button(name, w, h, x, y, sprite, kids=None, active=True, ax=0.5, ay=0.5):
    return node(name, rect(w, h, x, y, ax, ay), [image(sprite, sliced=True, ray=True), {"type": "Button"}], kids,
                active=active)


def pic(name, sprite, w, h, x=0, y=0, active=True):
    return node(name, rect(w, h, x, y), [image(sprite, aspect=True)], active=active)
