"""The ElementPath expression lxml's ElementTree.getelementpath() writes:
the steps from the root down to an element, names in {uri}local form,
a position where siblings share the name."""

__all__ = ["element_path"]


def element_path(root, element):
    if not isinstance(element.tag, str):
        raise ValueError("input is not an Element")
    steps = []
    node = element
    while node is not root:
        parent = node.getparent()
        same = [child for child in parent if child.tag == node.tag]
        step = node.tag
        if len(same) > 1:
            step += f"[{next(i for i, child in enumerate(same) if child is node) + 1}]"
        steps.append(step)
        node = parent
    return "/".join(reversed(steps)) or "."
