// Pelorim sample game: the effects beacon. Its shaders move: in the View
// they scroll, pulse, flicker and wave while the page is shown.

models/mapobjects/sample/effects/pillar
{
	qer_editorimage models/mapobjects/sample/common/steel.jpg
	{
		map models/mapobjects/sample/common/steel.jpg
		rgbGen identity
	}
}

// A scrolling energy band: the bands rise up the sleeve and drift round it.
models/mapobjects/sample/effects/energy_band
{
	qer_editorimage models/mapobjects/sample/effects/energy_band.tga
	cull none
	{
		map models/mapobjects/sample/effects/energy_band.tga
		blendfunc add
		tcMod scroll 0.1 -0.6
	}
}

// A pulsing glow: the core brightens and dims twice every four seconds.
models/mapobjects/sample/effects/core_glow
{
	qer_editorimage models/mapobjects/sample/effects/core_glow.tga
	{
		map models/mapobjects/sample/effects/core_glow.tga
		blendfunc add
		rgbGen wave sin 0.6 0.4 0 0.5
	}
}

// An additive shell round the core: see-through, it only adds light.
models/mapobjects/sample/effects/shell
{
	qer_editorimage models/mapobjects/sample/effects/shell.tga
	sort additive
	{
		map models/mapobjects/sample/effects/shell.tga
		blendfunc add
		tcMod rotate 12
		tcMod scroll 0.05 0
	}
}

// A flickering flame: four pictures, eight a second.
models/mapobjects/sample/effects/flame
{
	qer_editorimage models/mapobjects/sample/effects/flame1.tga
	cull none
	{
		animMap 8 models/mapobjects/sample/effects/flame1.tga models/mapobjects/sample/effects/flame2.tga models/mapobjects/sample/effects/flame3.tga models/mapobjects/sample/effects/flame4.tga
		blendfunc add
	}
}

// A blended glass pane: the picture's alpha says how much of what lies
// behind shows through.
models/mapobjects/sample/effects/glass
{
	qer_editorimage models/mapobjects/sample/effects/glass.tga
	cull none
	surfaceparm trans
	{
		map models/mapobjects/sample/effects/glass.tga
		blendfunc blend
	}
}

// A waving pennant: the shader moves its vertices along their normals, the
// wave running along the cloth.
models/mapobjects/sample/effects/pennant
{
	qer_editorimage models/mapobjects/sample/flag/cloth_pelorim.tga
	cull none
	deformVertexes wave 40 sin 0 1.6 0 0.7
	{
		map models/mapobjects/sample/flag/cloth_pelorim.tga
		rgbGen identity
	}
}
