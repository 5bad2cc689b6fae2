<?xml version="1.0" encoding="UTF-8"?>
<!--A literal result element
                     that is used as the outermost element of a simplified stylesheet module
                        must have an xsl:version attribute.-->
<lre xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="2.0">

<?error XTSE0150?>


    <out>
      <xsl:apply-templates/>
    </out>


</lre>
